// The shape of a native-panel request on the wire, and the choice of the product site.
#include "library/panel_client.h"

namespace library {

std::string_view panel_method(std::string_view method) {
  for (std::string_view known : {"GET", "PUT", "POST", "PATCH", "DELETE"})
    if (method == known) return known;
  return "GET";
}

cloud::HttpRequest panel_request(std::string_view base, std::string_view method, std::string_view path,
                                 std::string_view token, const std::optional<nlohmann::json>& body,
                                 std::chrono::milliseconds head_limit, std::chrono::milliseconds body_limit) {
  cloud::HttpRequest req;
  req.method = std::string(panel_method(method));
  req.url = std::string(base) + std::string(path);
  req.headers = {{"Authorization", "Bearer " + std::string(token)}};
  if (body) {
    req.headers.push_back({"Content-Type", "application/json"});
    // Object members come out in byte order of their keys; text that is not UTF-8 is replaced.
    req.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  req.timeout = head_limit;
  req.body_timeout = body_limit;
  return req;
}

std::string site_address(std::string_view base, std::string_view default_site) {
  if (base.find("localhost") != std::string_view::npos || base.find("127.0.0.1") != std::string_view::npos)
    return "http://localhost:8082";
  if (base.size() > 4 && base.ends_with("/api")) return std::string(base.substr(0, base.size() - 4));
  return std::string(default_site);
}

}  // namespace library
