// The start-up session check's request (GET /auth/me with the bearer token) and what its
// answer says about the token.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/http_client.h"

namespace session {

inline constexpr std::chrono::milliseconds kSessionCheckLimit{8000};

enum class SessionOutcome {
  Valid,        // the server accepts the token; `data` is the envelope's data (null when absent)
  Invalid,      // the token is missing or the server rejected it: the session is over
  Unreachable,  // the server could not be asked, failed, or did not answer as the server
};

struct SessionCheck {
  SessionOutcome outcome = SessionOutcome::Unreachable;
  nlohmann::json data;  // Valid only
  std::string message;  // Invalid and Unreachable: the reason for the log-in page
};

cloud::HttpRequest session_check_request(std::string_view base, std::string_view token,
                                  std::chrono::milliseconds limit = kSessionCheckLimit);

// No token to check.
SessionCheck no_token_check();

// 401 and 403 end the session whatever the body. Otherwise a body that is not the server's
// envelope (not JSON, or no integer `code`) tells nothing about the token: a portal page or a
// wrong address must not log the user out, so it is Unreachable. An envelope with code 0 is
// Valid whatever the status; another code is Invalid, or Unreachable with a 5xx status.
SessionCheck session_check_from(const cloud::HttpResponse& response);

// The user text stored after a passed check: data's `user` as compact JSON, whatever its type
// (null included); "{}" when data has no `user` or is not an object.
std::string checked_user_text(const nlohmann::json& data);

}  // namespace session
