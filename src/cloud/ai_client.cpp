// The shape of an AI request on the wire.
#include "cloud/ai_client.h"

namespace cloud {

HttpRequest ai_request(std::string_view base, std::string_view path, std::string_view token,
                       const nlohmann::json& body, std::chrono::milliseconds limit) {
  HttpRequest req;
  req.method = "POST";
  req.url = std::string(base) + std::string(path);
  req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + std::string(token)}};
  // nlohmann keeps object members sorted by name; text that is not UTF-8 is replaced, not thrown.
  req.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  req.timeout = limit;
  return req;
}

}  // namespace cloud
