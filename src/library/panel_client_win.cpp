// The panel's request over the one HTTP client, the token through the routines the program
// filled, and the site page through its link opener.
#include "library/panel_client.h"

#include <mutex>

#include "cloud/api_base.h"
#include "session/auth_state.h"
#include "shell/app.h"

#ifndef VEL_DEFAULT_SITE
#error "VEL_DEFAULT_SITE comes from the build setting VELMARINTH_DEFAULT_SITE"
#endif

namespace library {

namespace {

// Set at start-up; workers copy what they need under the lock.
std::mutex g_lock;
PanelClientRoutines g_routines;

PanelClientRoutines routines() {
  std::lock_guard g(g_lock);
  return g_routines;
}

}  // namespace

void set_panel_client_routines(PanelClientRoutines r) {
  std::lock_guard g(g_lock);
  g_routines = std::move(r);
}

std::string_view built_in_site() { return VEL_DEFAULT_SITE; }

std::optional<std::string> session_token(shell::App* app) {
  if (!app) return std::nullopt;
  const auto* auth = shell::states(*app).get<session::AuthState>();
  if (!auth) return std::nullopt;
  return auth->token();
}

std::optional<std::string> current_token() {
  const PanelClientRoutines r = routines();
  return r.current_token ? r.current_token() : std::nullopt;
}

cloud::ApiResult panel_api_request(std::string_view method, std::string_view path, std::optional<nlohmann::json> body) {
  const PanelClientRoutines r = routines();
  const std::optional<std::string> token = r.current_token ? r.current_token() : std::nullopt;
  if (!token) return {false, nullptr, "未登录，请先登录"};
  return cloud::panel_result_from(
      cloud::http_request(panel_request(cloud::api_base(), method, path, *token, body, r.head_limit, r.body_limit)));
}

void open_site_page(std::string_view path) {
  const PanelClientRoutines r = routines();
  if (r.open_url) r.open_url(site_address(cloud::api_base(), built_in_site()) + std::string(path));
}

}  // namespace library
