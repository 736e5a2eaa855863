// The native panel's server client without the network: the request it builds, how it reads
// every kind of answer, and which site address a server base leads to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/api_envelope.h"
#include "library/panel_client.h"

namespace {

using namespace std::chrono_literals;
using cloud::HttpError;
using cloud::HttpResponse;
using nlohmann::json;
using std::string;

TEST(PanelClient, MethodsOutsideTheKnownFiveAreSentAsGet) {
  // The comparison is exact: "patch", "Delete" and " POST" differ from a known method only by case
  // or a space and still become GET.
  const std::pair<const char*, const char*> cases[] = {
      {"GET", "GET"},   {"PUT", "PUT"},   {"POST", "POST"},  {"PATCH", "PATCH"}, {"DELETE", "DELETE"},
      {"patch", "GET"}, {"HEAD", "GET"},  {"Delete", "GET"}, {"", "GET"},         {" POST", "GET"},
      {"OPTIONS", "GET"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(library::panel_method(in), out) << in;
}

TEST(PanelClient, RequestOnTheWire) {
  struct Case {
    const char* why;
    string method, path, token;
    // No value and a JSON null are different bodies. nullopt gives an empty body without a
    // Content-Type header, while json(nullptr) sends the four characters "null" with one.
    std::optional<json> body;
    string method_sent, url;
    std::vector<cloud::HttpHeader> headers;
    // The expected text is compact, with members in name order. The JSON library keeps object
    // members sorted, so title, content and category_id go out as category_id, content, title.
    string body_sent;
  };
  const Case cases[] = {
      {"GET without body: only the bearer header", "GET", "/replies?page=2&page_size=100", "tok", std::nullopt, "GET",
       "https://s.example/api/replies?page=2&page_size=100", {{"Authorization", "Bearer tok"}}, ""},
      {"DELETE without body", "DELETE", "/replies/7", "tok", std::nullopt, "DELETE", "https://s.example/api/replies/7",
       {{"Authorization", "Bearer tok"}}, ""},
      {"POST body compact with sorted members", "POST", "/replies", "tok",
       json{{"title", "标题"}, {"content", "a\"b\n"}, {"category_id", 12}}, "POST", "https://s.example/api/replies",
       {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
       R"({"category_id":12,"content":"a\"b\n","title":"标题"})"},
      {"a null body is still a body", "PUT", "/replies/1", "tok", json(nullptr), "PUT", "https://s.example/api/replies/1",
       {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}}, "null"},
      {"an empty token is sent as it is", "GET", "/auth/me", "", std::nullopt, "GET", "https://s.example/api/auth/me",
       {{"Authorization", "Bearer "}}, ""},
      {"nothing is trimmed", "GET", "/auth/me", " t ", std::nullopt, "GET", "https://s.example/api/auth/me",
       {{"Authorization", "Bearer  t "}}, ""},
      {"lower-case patch with a body goes as GET with it", "patch", "/x", "tok", json::object(), "GET",
       "https://s.example/api/x", {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}}, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The two time limits differ, 3 and 4 seconds, so a request that swapped them would fail the
    // checks below.
    const cloud::HttpRequest r = library::panel_request("https://s.example/api", c.method, c.path, c.token, c.body, 3s, 4s);
    EXPECT_EQ(r.method, c.method_sent);
    EXPECT_EQ(r.url, c.url);
    // A wrong count has to stop the test here, because the loop below indexes both lists.
    // Comparing by index also fixes the header order: Authorization first, then Content-Type.
    ASSERT_EQ(r.headers.size(), c.headers.size());
    for (size_t i = 0; i < c.headers.size(); ++i) {
      EXPECT_EQ(r.headers[i].name, c.headers[i].name);
      EXPECT_EQ(r.headers[i].value, c.headers[i].value);
    }
    EXPECT_EQ(r.body, c.body_sent);
    EXPECT_EQ(r.timeout, 3s);
    // The body limit is optional in the request, so the expected 4 seconds is wrapped as an
    // optional 4000 milliseconds to compare like with like.
    EXPECT_EQ(r.body_timeout, std::optional(std::chrono::milliseconds(4s)));
  }
  // An empty base leaves the bare path, which no client can use.
  EXPECT_EQ(library::panel_request("", "GET", "/categories", "t", std::nullopt, 1s, 1s).url, "/categories");
}

// Builds an answer that arrived whole: the error kind keeps its default, so the reading goes by
// status and body.
HttpResponse answered(int status, string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Status 0 stands for a failure before the response head, any other status for a head that arrived
// and a body that was then lost. The distinction matters: a Timeout with status 0 reports the
// reason, the same Timeout with 200 gives only the general text, and with 401 it asks for a new
// login.
HttpResponse failed(HttpError kind, int status = 0, string body = {}) {
  HttpResponse r;
  r.error = kind;
  r.error_text = "原因";
  r.status = status;
  r.body = std::move(body);
  return r;
}

TEST(PanelClient, AnswersInTheirOrder) {
  struct Case {
    const char* why;
    HttpResponse response;
    bool ok;
    // Stays null in each failing case, and also in a success whose envelope has no data member.
    json data;
    string error;
  };
  // The brackets are balanced and the code is 0, so the text is well-formed JSON and can be
  // refused only for its depth.
  const string deep = R"({"code":0,"data":)" + string(100000, '[') + string(100000, ']') + "}";
  // The rows show which rule wins. A 401 comes before anything in the body, even code 0. After
  // that the envelope's code outweighs the status, so code 0 under a 404 succeeds. The code must
  // be the integer 0, which "0", 0.0 and null are not. On failure a string message is passed on,
  // even an empty one, and otherwise the general text is used.
  const Case cases[] = {
      {"client not made", failed(HttpError::Init), false, nullptr, "网络初始化失败：原因"},
      {"no connection", failed(HttpError::Connect), false, nullptr, "请求失败：原因"},
      {"no head in time", failed(HttpError::Timeout), false, nullptr, "请求失败：原因"},
      {"unusable address", failed(HttpError::BadUrl), false, nullptr, "请求失败：原因"},
      {"dropped before the head", failed(HttpError::Transport), false, nullptr, "请求失败：原因"},
      {"401 wins over the server's message", answered(401, R"({"code":40101,"message":"另一台设备"})"), false, nullptr,
       "登录已过期，请重新登录"},
      {"401 with code 0", answered(401, R"({"code":0,"data":1})"), false, nullptr, "登录已过期，请重新登录"},
      {"401 whose body was lost", failed(HttpError::Timeout, 401), false, nullptr, "登录已过期，请重新登录"},
      {"code 0 without data", answered(200, R"({"code":0})"), true, nullptr, ""},
      {"code 0 with data", answered(200, R"({"code":0,"message":"x","data":{"list":[1]}})"), true, {{"list", {1}}}, ""},
      {"code 0 under a 404", answered(404, R"({"code":0,"data":[true]})"), true, {true}, ""},
      {"code -0 is the integer 0", answered(200, R"({"code":-0,"data":2})"), true, 2, ""},
      {"500 with a message", answered(500, R"({"code":1,"message":"x"})"), false, nullptr, "x"},
      {"the message is passed on unchanged", answered(200, R"({"code":40000,"message":" 名称\n不能为空 "})"), false,
       nullptr, " 名称\n不能为空 "},
      {"an empty message is kept", answered(200, R"({"code":1,"message":""})"), false, nullptr, ""},
      {"code as text", answered(200, R"({"code":"0","message":"m"})"), false, nullptr, "m"},
      {"code 0.0", answered(200, R"({"code":0.0,"data":1})"), false, nullptr, "请求失败"},
      {"code null", answered(200, R"({"code":null,"data":1})"), false, nullptr, "请求失败"},
      {"no code", answered(200, R"({"data":1,"message":"缺少"})"), false, nullptr, "缺少"},
      {"message not a string", answered(500, R"({"code":1,"message":5})"), false, nullptr, "请求失败"},
      {"HTML page", answered(502, "<html>bad gateway</html>"), false, nullptr, "请求失败"},
      {"empty body", answered(200, ""), false, nullptr, "请求失败"},
      {"top-level array", answered(200, R"([{"code":0}])"), false, nullptr, "请求失败"},
      {"text after the envelope", answered(200, R"({"code":0} x)"), false, nullptr, "请求失败"},
      {"cut body, even one that would parse", failed(HttpError::Transport, 200, R"({"code":0})"), false, nullptr,
       "请求失败"},
      {"body stalled past its limit", failed(HttpError::Timeout, 200), false, nullptr, "请求失败"},
      {"nesting too deep", answered(200, deep), false, nullptr, "请求失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const cloud::ApiResult r = cloud::panel_result_from(c.response);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.error, c.error);
  }
}

// Every cut and flipped byte of a real answer: the reading gives data or a failure text and
// never anything else.
TEST(PanelClient, HostileAnswers) {
  // The sample holds the largest signed 64-bit id, multi-byte text and an escaped NUL, so cuts and
  // flips also land inside numbers, characters and escapes.
  const string body =
      R"({"code":0,"message":"ok","data":{"list":[{"id":9223372036854775807,"title":"标题","content":"a\u0000b"}],"total":1}})";
  // The loop stops one short of the full text, so each piece lacks at least the closing brace and
  // cannot parse, whatever its code member already said.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    const cloud::ApiResult r = cloud::panel_result_from(answered(200, body.substr(0, cut)));
    EXPECT_FALSE(r.ok) << cut;
    EXPECT_EQ(r.error, "请求失败") << cut;
  }
  for (size_t at = 0; at < body.size(); ++at) {
    // Flipping 0x01 mostly turns one ASCII character into its neighbour, while 0x80 turns ASCII
    // into a byte that is not valid UTF-8 by itself.
    for (unsigned char flip : {0x01, 0x80}) {
      string bad = body;
      bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ flip);
      const cloud::ApiResult r = cloud::panel_result_from(answered(200, bad));
      // Either outcome is allowed because some flips leave valid JSON. Turning "ok" into "nk"
      // still succeeds, while turning the code from 0 to 1 fails with the message "ok". The error
      // text is therefore not compared, only that data and error do not appear together.
      if (r.ok) {
        EXPECT_TRUE(r.error.empty());
      } else {
        EXPECT_TRUE(r.data.is_null());
      }
    }
  }
}

TEST(PanelClient, SiteAddressOfTheServerBase) {
  const string fallback = "https://site.example";
  const std::pair<const char*, string> cases[] = {
      {"https://s.example.com/api", "https://s.example.com"},
      {"https://s.example.com/v2/api", "https://s.example.com/v2"},
      {"https://s.example.com/API", fallback},  // the ending is compared exactly
      {"/api", fallback},                       // nothing left before it
      {"", fallback},
      {"https://s.example.com", fallback},
      {"https://s.example.com/apis", fallback},
      {"http://127.0.0.1:3000", "http://localhost:8082"},
      {"http://127.0.0.1:3000/api", "http://localhost:8082"},
      {"http://localhost/api", "http://localhost:8082"},
      {"https://a.example/?next=127.0.0.1", "http://localhost:8082"},  // anywhere in the text
      {"http://LOCALHOST/api", "http://LOCALHOST"},                   // case-sensitive
      {"http://127.0.0.2/api", "http://127.0.0.2"},
  };
  for (const auto& [base, site] : cases) EXPECT_EQ(library::site_address(base, fallback), site) << base;
}

}  // namespace
