// Mapping the answer of GET /auth/me to the start-up check's outcome.
#include "session/session_check.h"

#include <fmt/format.h>

#include "common/json_text.h"

namespace session {

namespace {

// Builds the GET /auth/me request with the bearer token and sorts the answer into Valid, Invalid
// or Unreachable. The order of the tests decides: a transport error first, then 401 and 403, then
// whether the body is an object with an integer code, and last the code itself. Nothing here sends
// the request or keeps state between calls.
SessionCheck invalid(std::string message) { return {SessionOutcome::Invalid, nullptr, std::move(message)}; }
SessionCheck unreachable(std::string message) { return {SessionOutcome::Unreachable, nullptr, std::move(message)}; }

}  // namespace

cloud::HttpRequest session_check_request(std::string_view base, std::string_view token, std::chrono::milliseconds limit) {
  cloud::HttpRequest req;
  req.method = "GET";
  req.url = std::string(base) + "/auth/me";
  req.headers = {{"Authorization", "Bearer " + std::string(token)}};
  req.timeout = limit;
  return req;
}

SessionCheck no_token_check() { return invalid("登录状态已失效，请重新登录"); }

SessionCheck session_check_from(const cloud::HttpResponse& response) {
  switch (response.error) {
    case cloud::HttpError::None: break;
    case cloud::HttpError::Init: return unreachable(fmt::format("网络初始化失败：{}", response.error_text));
    default: return unreachable(fmt::format("无法连接服务器（{}）。请检查网络后重试。", response.error_text));
  }
  const int status = response.status;
  if (status == 401 || status == 403) return invalid("登录已过期，请重新登录");

  // A body the bounded reader refuses (not JSON, or nested too deep) reads as no envelope.
  const nlohmann::json body = vel::parse_json(response.body).value_or(nlohmann::json());
  const bool object = body.is_object();
  // For a body that is not an object `code` is just end(); `envelope` tests that before it
  // dereferences the iterator.
  const auto code = object ? body.find("code") : body.end();
  const bool envelope = object && code != body.end() && code->is_number_integer();
  const bool server_failed = status >= 500 && status <= 599;

  std::string message = "登录状态无效";
  if (object) {
    const auto m = body.find("message");
    if (m != body.end() && m->is_string()) message = m->get<std::string>();
  }
  if (!envelope) {
    if (server_failed) return unreachable(fmt::format("服务器异常（{}）：{}", status, message));
    return unreachable(fmt::format("服务器的应答无法识别（HTTP {}），请检查网络或服务器地址后重试。", status));
  }
  // The parser keeps a non-negative integer as unsigned and a negative one as signed, so the code
  // is read by its stored type.
  if (code->is_number_unsigned() ? code->get<uint64_t>() == 0 : code->get<int64_t>() == 0) {
    const auto data = body.find("data");
    return {SessionOutcome::Valid, data != body.end() ? *data : nlohmann::json(nullptr), {}};
  }
  // A 503 with {"code":7,"message":"busy"} ends here as Unreachable; the same body with status 200
  // is Invalid with the text "busy".
  if (server_failed) return unreachable(fmt::format("服务器异常（{}）：{}", status, message));
  return invalid(std::move(message));
}

std::string checked_user_text(const nlohmann::json& data) {
  nlohmann::json user = nlohmann::json::object();
  if (data.is_object()) {
    const auto u = data.find("user");
    if (u != data.end()) user = *u;
  }
  // The replace handler puts U+FFFD for bytes that are not UTF-8, where the default handler would
  // throw.
  return user.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace session
