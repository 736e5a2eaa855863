// post_ai_json: one HTTP exchange with the server's AI endpoints.
#include "cloud/ai_client.h"

#include "cloud/api_base.h"

namespace cloud {

ApiResult post_ai_json(std::string_view path, const nlohmann::json& body, std::string_view token,
                       std::chrono::milliseconds limit) {
  return ai_result_from(http_request(ai_request(api_base(), path, token, body, limit)));
}

}  // namespace cloud
