// The server's response envelope {code, message, data} as the AI requests and the native
// panel's requests read it, and the error texts of a failed request of either.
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

// The envelope's success mark: `code` is the JSON integer 0 (0.0, "0", null and a missing code
// are not).
bool envelope_code_is_zero(const nlohmann::json& envelope);

// "502 Bad Gateway"; a status without a known English reason phrase gets "<unknown status code>".
std::string status_with_reason(int status);

// Success needs the integer 0 in `code` and a 2xx status, whatever the status, the body must be
// JSON. A failure carries the body's non-empty `message`, else the HTTP text.
ApiResult interpret_ai_envelope(int status, std::string_view body);

// The whole outcome of an AI request: transport failures become the network texts.
ApiResult ai_result_from(const HttpResponse& response);

// The whole outcome of a native-panel request, tested in this order: the client could not be
// made ("网络初始化失败：…"); no answer ("请求失败：…"); status 401 ("登录已过期，请重新登录",
// whatever the body); code 0 (`data`, null when absent); a string `message`, the empty one
// included; else "请求失败". Only 401 looks at the status, and a body that did not arrive whole
// or is not JSON reads as {}.
ApiResult panel_result_from(const HttpResponse& response);

}  // namespace cloud
