// The server's response envelope {code, message, data} as the AI requests read it, and the
// error texts of a failed AI request.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/http_client.h"

namespace cloud {

// The `data` of a successful request (null when absent), or the error text for the user.
struct ApiResult {
  bool ok = false;
  nlohmann::json data;
  std::string error;
};

// "502 Bad Gateway"; a status without a known English reason phrase gets "<unknown status code>".
std::string status_with_reason(int status);

// Success needs the integer 0 in `code` and a 2xx status, whatever the status, the body must be
// JSON. A failure carries the body's non-empty `message`, else the HTTP text.
ApiResult interpret_ai_envelope(int status, std::string_view body);

// The whole outcome of an AI request: transport failures become the network texts.
ApiResult ai_result_from(const HttpResponse& response);

}  // namespace cloud
