// The native panel's road to the server: one blocking request with the session's bearer token
// that gives the envelope's `data` or a text for the user, the token as the panel sees it, and
// the product site's pages in the browser. Requests run on the panel's worker threads only.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/api_envelope.h"
#include "cloud/http_client.h"

namespace shell { struct App; }

namespace library {

// What the client reaches outside its own folder; filled by the program at start-up.
struct PanelClientRoutines {
  // A copy of the session token; none when logged out or when the session cannot be found.
  std::function<std::optional<std::string>()> current_token;
  // Opens a link in the user's browser; its outcome is not the panel's concern.
  std::function<void(const std::string& url)> open_url;
  // Up to the response head (connecting included), and again for reading the body.
  std::chrono::milliseconds head_limit{20000};
  std::chrono::milliseconds body_limit{20000};
};
void set_panel_client_routines(PanelClientRoutines routines);

// "GET", "PUT", "POST", "PATCH" and "DELETE" exactly as written; any other text is a GET.
std::string_view panel_method(std::string_view method);

// The request of one panel call: base + path unchanged, the bearer header (token as held, not
// trimmed), and with a body its compact JSON (members in byte order) and the JSON content type;
// no other header.
cloud::HttpRequest panel_request(std::string_view base, std::string_view method, std::string_view path,
                                 std::string_view token, const std::optional<nlohmann::json>& body,
                                 std::chrono::milliseconds head_limit, std::chrono::milliseconds body_limit);

// Blocks for the whole exchange (at most the two limits). Without a token it fails with
// "未登录，请先登录" and sends nothing; every other outcome is cloud::panel_result_from's. Takes
// the body over. Any thread but the panel's UI thread.
cloud::ApiResult panel_api_request(std::string_view method, std::string_view path,
                                   std::optional<nlohmann::json> body = std::nullopt);

// The session token as the panel sees it (the routine's answer; none without one).
std::optional<std::string> current_token();
// The token held by the session state of `app`; none when `app` is null or has no session state.
std::optional<std::string> session_token(shell::App* app);

// The site for a server base address: the local development site for a loopback base, the base
// without a final "/api", else `default_site`.
std::string site_address(std::string_view base, std::string_view default_site);
// Opens the site address followed by `path` (which begins with "/"); nothing is reported.
void open_site_page(std::string_view path);
// The site address built into the program.
std::string_view built_in_site();

}  // namespace library
