// post_ai_json: the session token through the application handle, then one HTTP exchange.
#include "session/ai_client.h"

#include "app/states.h"
#include "session/api_base.h"
#include "session/auth_state.h"
#include "shell/app.h"

namespace session {

namespace {

std::string current_token() {
  shell::App* app = app::APP_HANDLE.load();
  if (!app) return {};
  const AuthState* auth = shell::states(*app).get<AuthState>();
  if (!auth) return {};
  return auth->token().value_or("");
}

}  // namespace

ApiResult post_ai_json(std::string_view path, const nlohmann::json& body, std::chrono::milliseconds limit) {
  return ai_result_from(http_request(ai_request(api_base(), path, current_token(), body, limit)));
}

}  // namespace session
