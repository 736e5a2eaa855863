// Reading the envelope of an AI answer or a native-panel answer and naming what went wrong.
#include "cloud/api_envelope.h"

#include <fmt/format.h>

#include "common/json_text.h"

namespace cloud {

namespace {

struct Reason {
  int status;
  const char* phrase;
};

// Searched from the start, so the order is for readers only. A code without a row gets the
// fallback text of status_with_reason.
constexpr Reason kReasons[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
    {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
    {208, "Already Reported"}, {226, "IM Used"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
    {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
    {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
    {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
    {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
    {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"}, {425, "Too Early"},
    {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
};

}  // namespace

// Only an integer zero counts: a missing code, "0" as a string and 0.0 all give false. True also
// proves that the envelope is an object, which lets callers use find("data") without checking
// again.
bool envelope_code_is_zero(const nlohmann::json& envelope) {
  if (!envelope.is_object()) return false;
  const auto code = envelope.find("code");
  if (code == envelope.end()) return false;
  if (code->is_number_unsigned()) return code->get<uint64_t>() == 0;
  return code->is_number_integer() && code->get<int64_t>() == 0;
}

// 404 gives "404 Not Found", while 599, which has no row, gives "599 <unknown status code>".
std::string status_with_reason(int status) {
  for (const Reason& r : kReasons)
    if (r.status == status) return fmt::format("{} {}", status, r.phrase);
  return fmt::format("{} <unknown status code>", status);
}

// Success needs both a zero code and a 2xx status, so {"code":0} under HTTP 500 is a failure. The
// error text is the server's own message when it has one, else the status line.
ApiResult interpret_ai_envelope(int status, std::string_view body) {
  std::string refusal;
  const std::optional<nlohmann::json> read = vel::parse_json(body, refusal);
  // Comes before any look at the status, so an HTML error page under 502 is reported as a parse
  // failure and not as HTTP 502.
  if (!read) return {false, nullptr, fmt::format("响应解析失败：{}", refusal)};
  const nlohmann::json& doc = *read;
  const bool object = doc.is_object();
  if (envelope_code_is_zero(doc) && status >= 200 && status <= 299) {
    const auto data = doc.find("data");
    // A success without "data" still succeeds, with a null value.
    return {true, data != doc.end() ? *data : nlohmann::json(nullptr), {}};
  }
  if (object) {
    const auto message = doc.find("message");
    // An empty message would show the user a blank error, so it falls through to the status text.
    if (message != doc.end() && message->is_string() && !message->get_ref<const std::string&>().empty())
      return {false, nullptr, message->get<std::string>()};
  }
  return {false, nullptr, fmt::format("AI 服务返回异常（HTTP {}）", status_with_reason(status))};
}

// Any transport error ends here without reading the status or body, even if a response head had
// arrived. panel_result_from treats that case differently.
ApiResult ai_result_from(const HttpResponse& response) {
  switch (response.error) {
    case HttpError::None: return interpret_ai_envelope(response.status, response.body);
    case HttpError::Init: return {false, nullptr, fmt::format("网络初始化失败：{}", response.error_text)};
    default: return {false, nullptr, fmt::format("无法连接服务器（{}）。请检查网络后重试。", response.error_text)};
  }
}

ApiResult panel_result_from(const HttpResponse& response) {
  // A status of 0 means no response head arrived; past the head, a failure only lost the body.
  if (!response.ok() && response.status == 0) {
    if (response.error == HttpError::Init) return {false, nullptr, fmt::format("网络初始化失败：{}", response.error_text)};
    return {false, nullptr, fmt::format("请求失败：{}", response.error_text)};
  }
  // Tested before the body, so an expired session gets this text whatever message the server sent,
  // and even when the body was lost.
  if (response.status == 401) return {false, nullptr, "登录已过期，请重新登录"};
  // A lost or unreadable body becomes an empty object. It has neither code nor message, so it ends
  // in the general failure text at the bottom.
  const nlohmann::json doc =
      (response.ok() ? vel::parse_json(response.body) : std::nullopt).value_or(nlohmann::json::object());
  // Unlike the AI path, the code alone decides here; apart from 401 the HTTP status plays no part.
  if (envelope_code_is_zero(doc)) {
    const auto data = doc.find("data");
    return {true, data != doc.end() ? *data : nlohmann::json(nullptr), {}};
  }
  if (doc.is_object()) {
    const auto message = doc.find("message");
    // An empty message is passed on as it is, where the AI path would replace it.
    if (message != doc.end() && message->is_string()) return {false, nullptr, message->get<std::string>()};
  }
  return {false, nullptr, "请求失败"};
}

}  // namespace cloud
