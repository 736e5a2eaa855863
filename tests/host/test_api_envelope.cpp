// The server base address, the AI requests' reading of the response envelope, and what a
// request may carry in its headers.
#include <gtest/gtest.h>

#include "cloud/ai_client.h"
#include "cloud/api_base.h"
#include "cloud/api_envelope.h"

namespace {

using cloud::HttpError;
using cloud::HttpResponse;

TEST(ApiBase, VariableOrDefaultWithoutTrailingSlashes) {
  const std::string def = "http://127.0.0.1:18650/api";
  struct Case {
    std::optional<std::string> variable;
    std::string base;
  } cases[] = {
      {std::nullopt, def},
      {"https://cloud.example/api", "https://cloud.example/api"},
      {"https://cloud.example/api///", "https://cloud.example/api"},
      {"https://cloud.example/api/ ", "https://cloud.example/api/ "},  // only "/" is removed
      {" http://h/api", " http://h/api"},
      {"", ""},
      {"///", ""},
      {"http://h/a//b/", "http://h/a//b"},
  };
  for (const auto& c : cases) {
    // Stays empty for an unset variable, which keeps "unset" apart from "set to nothing". When
    // set, it views the string inside the case, which outlives the call.
    std::optional<std::string_view> v;
    if (c.variable) v = *c.variable;
    // The default is normalised like the variable.
    EXPECT_EQ(cloud::api_base_from(v, def + "//"), c.base) << c.variable.value_or("(unset)");
  }
}

// The origin is the scheme, host and optional port, lower-cased, with path and query dropped.
// Anything else gives an empty string: another scheme, no scheme, a leading space, user
// information or a missing host. A semicolon separates directives in a content security policy, so
// a host containing one gives an empty string too.
TEST(ApiBase, OriginForThePagesPolicy) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:18650/api", "http://127.0.0.1:18650"},
      {"HTTPS://Cloud.Example/api/v2?x=1", "https://cloud.example"},
      {"https://cloud.example", "https://cloud.example"},
      {"http://[::1]:8080/api", "http://[::1]:8080"},
      {"ftp://cloud.example/api", ""},
      {"cloud.example/api", ""},
      {" http://h/api", ""},
      {"http://user@h/api", ""},
      {"http://h;script-src */api", ""},
      {"http:///api", ""},
      {"", ""},
  };
  for (const auto& [base, origin] : cases) EXPECT_EQ(cloud::api_origin(base), origin) << base;
}

// `data` is compared only when `ok` is expected and `error` only when it is not, so the other
// field of a row has no effect.
struct EnvelopeCase {
  const char* why;
  int status;
  std::string body;
  bool ok;
  nlohmann::json data;  // on success
  std::string error;    // on failure; a prefix for the parser's texts
};

// The body is parsed first, so an HTML page with status 502 reports a parse failure and not its
// status. Success then takes both a 2xx status and an integer code 0: -0 parses as that integer,
// 0.0 as a float. On failure a non-empty string message is used as it stands; otherwise the text
// is built from the status and its phrase, so 401 with an empty message ends in "HTTP 401
// Unauthorized".
TEST(AiEnvelope, SuccessNeedsIntegerZeroAnd2xx) {
  // Braces in the data column build JSON values: {1} is the array [1], and {{"text", "你好"}} is an
  // object with one key.
  const EnvelopeCase cases[] = {
      {"code 0 without data gives null", 200, R"({"code":0})", true, nullptr, ""},
      {"code 0 with data null", 200, R"({"code":0,"data":null})", true, nullptr, ""},
      {"data returned", 200, R"({"code":0,"message":"ok","data":{"text":"你好"}})", true, {{"text", "你好"}}, ""},
      {"any 2xx", 204, R"({"code":0,"data":[1]})", true, {1}, ""},
      {"negative zero is the integer 0", 200, R"({"code":-0})", true, nullptr, ""},
      {"floating zero fails", 200, R"({"code":0.0})", false, nullptr, "AI 服务返回异常（HTTP 200 OK）"},
      {"string zero fails", 200, R"({"code":"0","data":1})", false, nullptr, "AI 服务返回异常（HTTP 200 OK）"},
      {"missing code fails", 200, R"({"data":{}})", false, nullptr, "AI 服务返回异常（HTTP 200 OK）"},
      {"non-zero code with message", 200, R"({"code":1001,"message":"额度已用完"})", false, nullptr, "额度已用完"},
      {"500 with code 0", 500, R"({"code":0,"data":{}})", false, nullptr,
       "AI 服务返回异常（HTTP 500 Internal Server Error）"},
      {"401 with message", 401, R"({"code":40101,"message":"该账号已在另一台设备登录"})", false, nullptr,
       "该账号已在另一台设备登录"},
      {"401 with empty message", 401, R"({"code":40101,"message":""})", false, nullptr,
       "AI 服务返回异常（HTTP 401 Unauthorized）"},
      {"message not a string", 403, R"({"code":1,"message":42})", false, nullptr,
       "AI 服务返回异常（HTTP 403 Forbidden）"},
      {"3xx is not success", 302, R"({"code":0})", false, nullptr, "AI 服务返回异常（HTTP 302 Found）"},
      {"phrase from the table", 413, R"({"code":1})", false, nullptr, "AI 服务返回异常（HTTP 413 Payload Too Large）"},
      {"422", 422, R"({})", false, nullptr, "AI 服务返回异常（HTTP 422 Unprocessable Entity）"},
      {"unknown status", 599, R"({"code":1})", false, nullptr, "AI 服务返回异常（HTTP 599 <unknown status code>）"},
      {"JSON that is not an object", 200, R"([0])", false, nullptr, "AI 服务返回异常（HTTP 200 OK）"},
      {"502 HTML body is a parse failure", 502, "<html><body>Bad Gateway</body></html>", false, nullptr,
       "响应解析失败："},
      {"empty body", 200, "", false, nullptr, "响应解析失败："},
      {"cut JSON", 200, R"({"code":0,"data":{"te)", false, nullptr, "响应解析失败："},
      {"not UTF-8", 200, "{\"code\":0,\"data\":\"\xff\"}", false, nullptr, "响应解析失败："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = cloud::interpret_ai_envelope(c.status, c.body);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.data, c.data);
    } else if (c.error.starts_with("响应解析失败：")) {
      // The parser's wording belongs to the JSON library, so only the fixed prefix is compared;
      // the next check makes sure that something follows it.
      EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
      EXPECT_GT(r.error.size(), c.error.size()) << "the parser's reason follows";
    } else {
      EXPECT_EQ(r.error, c.error);
    }
  }
}

// A failed exchange never reaches the envelope reading. Init has a text of its own, and the other
// five kinds listed share one, with error_text placed inside the brackets.
TEST(AiEnvelope, TransportFailuresBecomeNetworkTexts) {
  auto failed = [](HttpError kind) {
    HttpResponse r;
    r.error = kind;
    r.error_text = "原因";
    return r;
  };
  const std::string unreachable = "无法连接服务器（原因）。请检查网络后重试。";
  EXPECT_EQ(cloud::ai_result_from(failed(HttpError::Init)).error, "网络初始化失败：原因");
  for (HttpError kind : {HttpError::BadUrl, HttpError::BadHeader, HttpError::Connect, HttpError::Timeout,
                         HttpError::Transport})
    EXPECT_EQ(cloud::ai_result_from(failed(kind)).error, unreachable);
  // No error is set here, so the response counts as answered and its body goes through the
  // envelope rules.
  HttpResponse answered;
  answered.status = 200;
  answered.body = R"({"code":0,"data":{"text":"t"}})";
  EXPECT_EQ(cloud::ai_result_from(answered).data, nlohmann::json({{"text", "t"}}));
}

// The path is appended to the base as it is, which fits a base without a trailing slash. The
// timeout is passed through unchanged.
TEST(AiEnvelope, RequestShape) {
  const auto req = cloud::ai_request("http://h/api", "/ai/custom", "", {{"text", "字"}, {"prompt", "p"}},
                                       std::chrono::milliseconds(1500));
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.url, "http://h/api/ai/custom");
  ASSERT_EQ(req.headers.size(), 2u);
  EXPECT_EQ(req.headers[0].name, "Content-Type");
  EXPECT_EQ(req.headers[0].value, "application/json");
  EXPECT_EQ(req.headers[1].name, "Authorization");
  // An empty token does not drop the header; it is sent with nothing after "Bearer ".
  EXPECT_EQ(req.headers[1].value, "Bearer ");
  // nlohmann::json keeps object keys sorted, so prompt comes before text although the call lists
  // them the other way round.
  EXPECT_EQ(req.body, R"({"prompt":"p","text":"字"})");
  EXPECT_EQ(req.timeout, std::chrono::milliseconds(1500));
}

// CR, LF and NUL anywhere in a value cause a refusal, while tabs, spaces and non-ASCII bytes pass.
// Building the request does not refuse anything; refused_header is a separate step that returns
// the reason, or nothing when the request may go out.
TEST(HttpRequest, HeaderValuesThatWouldSplitTheHeadAreRefused) {
  using namespace std::string_literals;
  // The NUL row needs the s suffix: without it the string would be built from a C string and end
  // at "tok", leaving nothing to refuse.
  struct Case {
    const char* why;
    std::string token;
    bool refused;
  } cases[] = {
      {"no token", "", false},
      {"plain token", "eyJhbGciOi.J9.sig-_+/=", false},
      {"spaces and tabs stay inside one line", " tok \t en ", false},
      {"non-ASCII text", "令牌", false},
      {"CR LF starts a header of its own", "tok\r\nX-Admin: 1", true},
      {"a lone LF", "tok\nX-Admin: 1", true},
      {"a lone CR", "tok\r", true},
      {"CR LF CR LF starts a body", "tok\r\n\r\nGET / HTTP/1.1", true},
      {"NUL cuts the line", "tok\0rest"s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto req = cloud::ai_request("http://h/api", "/ai/custom", c.token, nlohmann::json::object(),
                                       std::chrono::milliseconds(1000));
    const std::optional<std::string> why = cloud::refused_header(req);
    EXPECT_EQ(why.has_value(), c.refused);
    if (why) {
      EXPECT_NE(why->find("Authorization"), std::string::npos) << *why;
      // The reason may name the header but not its value. As the check looks for "tok", a reason
      // containing the word "token" would fail it too.
      EXPECT_EQ(why->find("tok"), std::string::npos) << "the token is not repeated: " << *why;
    }
  }

  // Any header, not only the token's: the first refused one is named.
  cloud::HttpRequest req;
  // Content-Type passes and both later headers are refusable, so finding X-Note shows that the
  // search follows header order.
  req.headers = {{"Content-Type", "application/json"}, {"X-Note", "a\nb"}, {"Authorization", "Bearer \r"}};
  ASSERT_TRUE(cloud::refused_header(req).has_value());
  EXPECT_NE(cloud::refused_header(req)->find("X-Note"), std::string::npos);
}

}  // namespace
