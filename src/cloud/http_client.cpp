// What a request may carry onto the wire before the client sends it.
#include "cloud/http_client.h"

#include <fmt/format.h>

namespace cloud {

std::optional<std::string> refused_header(const HttpRequest& request) {
  for (const HttpHeader& h : request.headers) {
    if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return fmt::format("请求头 {} 含有回车、换行或空字符，未发送", h.name);
  }
  return std::nullopt;
}

}  // namespace cloud
