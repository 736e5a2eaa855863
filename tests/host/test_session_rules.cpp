// The session's pure rules: base64, the session file's text and the token read back from it,
// what the server's answer to the start-up check means, the one-shot log-in reason, and what
// ties a remembered password to its entry.
#include <gtest/gtest.h>

#include <set>

#include "session/auth_file.h"
#include "common/base64.h"
#include "session/boot_message.h"
#include "session/saved_login.h"
#include "session/session_check.h"

namespace {

using nlohmann::json;
using cloud::HttpError;
using cloud::HttpResponse;
using session::SessionOutcome;

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // One, two or three bytes in the last group give two, one or no equals signs. The final entry
  // passes its length because a string made from the literal alone would stop at the zero byte.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
  };
  for (const auto& [bytes, text] : vectors) {
    SCOPED_TRACE(text);
    EXPECT_EQ(vel::base64_encode(bytes), text);
    EXPECT_EQ(vel::base64_decode(text), bytes);
  }
}

TEST(Base64, RefusesTextThatIsNotCanonical) {
  // Each text breaks a rule of its own: missing padding, white space, padding in the middle or
  // twice, a character outside the alphabet, the URL-safe letters, padding with no data. Zh== and
  // Zm9= look well formed but set bits that the padding leaves unused. Zh== would otherwise decode
  // to the same byte as Zg==, and one value would have two spellings.
  const char* refused[] = {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm=v", "Zg==Zg==", "Zh==", "Zm9=", "Zm9v!A==",
                           "a-b_", "===="};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(vel::base64_decode(text), std::nullopt);
  }
}

TEST(AuthFile, TextIsCompactWithTokenBeforeUser) {
  // The user is stored as a string that holds JSON, not as a nested object, hence the escaped
  // quotes. A reader has to parse that string a second time.
  EXPECT_EQ(session::auth_file_text("c2VhbGVk", R"({"name":"A"})"), R"({"token":"c2VhbGVk","user":"{\"name\":\"A\"}"})");
}

TEST(AuthFile, RecoversSealedTokensAndKeepsPlainOnes) {
  // A stand-in for the data-protection service: it opens bytes that begin with "SEAL:".
  const session::Unseal unseal = [](std::string_view bytes) -> std::optional<std::string> {
    // No value means that the bytes were not sealed by this service, and recover_token then keeps
    // the stored text as the token.
    if (!bytes.starts_with("SEAL:")) return std::nullopt;
    return std::string(bytes.substr(5));
  };
  struct Case { const char* name; std::string stored; std::string token; };
  // A stored text is replaced when it is base64, its bytes open and the result is valid text. If
  // one step fails it comes back unchanged, spaces included: abcd decodes to three bytes, but they
  // do not open. An empty result is still a success and gives an empty token, not the stored text.
  const Case cases[] = {
      {"sealed", vel::base64_encode("SEAL:tok-1"), "tok-1"},
      {"plain with spaces kept", "  tok-2 ", "  tok-2 "},
      {"plain that happens to be base64", "abcd", "abcd"},
      {"sealed bytes that are not text", vel::base64_encode(std::string("SEAL:\xff\xfe", 7)),
       vel::base64_encode(std::string("SEAL:\xff\xfe", 7))},
      {"sealed empty token", vel::base64_encode("SEAL:"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(session::recover_token(c.stored, unseal), c.token);
  }
}

HttpResponse answer(int status, std::string body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// No answer arrived, so the status and the body keep their defaults and the check has to go by the
// error kind.
HttpResponse broken(HttpError kind, std::string text) {
  HttpResponse r;
  r.error = kind;
  r.error_text = std::move(text);
  return r;
}

TEST(SessionCheck, MapsTheServersAnswer) {
  const std::string html = "<html><body>Sign in to the Wi-Fi</body></html>";
  // A null here stands for an answer that brought no data, and for the outcomes that pass none on.
  struct Case { const char* name; HttpResponse response; SessionOutcome outcome; std::string message; json data; };
  // The order of the rules decides the mixed cases. A transport error comes first, then 401 and
  // 403, which beat even code 0. Code 0 in turn beats a 500. Any other 5xx is a server fault, with
  // or without a readable body. After that a body without an integer code is unrecognised, and a
  // remaining code rejects the session. A message the server sent empty stays empty, and the
  // default text is used when there is none.
  const Case cases[] = {
      {"valid with data", answer(200, R"({"code":0,"data":{"user":{"name":"A"}}})"), SessionOutcome::Valid, "",
       {{"user", {{"name", "A"}}}}},
      {"valid without data", answer(200, R"({"code":0})"), SessionOutcome::Valid, "", nullptr},
      {"code 0 counts whatever the status", answer(500, R"({"code":0,"data":1})"), SessionOutcome::Valid, "", 1},
      {"401 whatever the body", answer(401, R"({"code":0,"message":"ok"})"), SessionOutcome::Invalid,
       "登录已过期，请重新登录", nullptr},
      {"401 displaced", answer(401, R"({"code":40101,"message":"在另一台设备登录"})"), SessionOutcome::Invalid,
       "登录已过期，请重新登录", nullptr},
      {"403 without a body", answer(403, ""), SessionOutcome::Invalid, "登录已过期，请重新登录", nullptr},
      {"rejected with message", answer(200, R"({"code":1,"message":"账号已停用"})"), SessionOutcome::Invalid,
       "账号已停用", nullptr},
      {"rejected with empty message", answer(400, R"({"code":1,"message":""})"), SessionOutcome::Invalid, "",
       nullptr},
      {"rejected without message", answer(404, R"({"code":404})"), SessionOutcome::Invalid, "登录状态无效",
       nullptr},
      {"5xx envelope", answer(503, R"({"code":1,"message":"维护中"})"), SessionOutcome::Unreachable,
       "服务器异常（503）：维护中", nullptr},
      {"5xx html", answer(502, html), SessionOutcome::Unreachable, "服务器异常（502）：登录状态无效", nullptr},
      // Not the server's envelope: nothing was said about the token, so the session is kept.
      {"200 html (portal)", answer(200, html), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。", nullptr},
      {"404 html (wrong address)", answer(404, html), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 404），请检查网络或服务器地址后重试。", nullptr},
      {"object without code", answer(200, R"({"data":{"user":{}}})"), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。", nullptr},
      {"code as text", answer(200, R"({"code":"0"})"), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。", nullptr},
      {"code as fraction", answer(200, R"({"code":0.0})"), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。", nullptr},
      {"array body", answer(200, "[0]"), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。", nullptr},
      {"empty body", answer(204, ""), SessionOutcome::Unreachable,
       "服务器的应答无法识别（HTTP 204），请检查网络或服务器地址后重试。", nullptr},
      {"no connection", broken(HttpError::Connect, "无法与服务器建立连接"), SessionOutcome::Unreachable,
       "无法连接服务器（无法与服务器建立连接）。请检查网络后重试。", nullptr},
      {"time-out", broken(HttpError::Timeout, "请求超时"), SessionOutcome::Unreachable,
       "无法连接服务器（请求超时）。请检查网络后重试。", nullptr},
      {"bad address", broken(HttpError::BadUrl, "网址无效"), SessionOutcome::Unreachable,
       "无法连接服务器（网址无效）。请检查网络后重试。", nullptr},
      {"client not made", broken(HttpError::Init, "x"), SessionOutcome::Unreachable, "网络初始化失败：x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto check = session::session_check_from(c.response);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.data, c.data);
  }
}

TEST(SessionCheck, RequestCarriesOnlyTheBearerToken) {
  const auto req = session::session_check_request("http://127.0.0.1:9/api", " t k ");
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.url, "http://127.0.0.1:9/api/auth/me");
  ASSERT_EQ(req.headers.size(), 1u);
  EXPECT_EQ(req.headers[0].name, "Authorization");
  // One space belongs to the scheme and the next to the token, which is sent untrimmed. A trimmed
  // token would not be the one that was stored.
  EXPECT_EQ(req.headers[0].value, "Bearer  t k ");
  EXPECT_EQ(req.timeout, session::kSessionCheckLimit);
  // Without a token there is nothing to ask the server, so the result is made with no request and
  // equals a rejection, not a failed connection.
  EXPECT_EQ(session::no_token_check().outcome, SessionOutcome::Invalid);
}

TEST(SessionCheck, UserTextOfAPassedCheck) {
  struct Case { json data; const char* text; };
  // A missing user, or data that is not an object, gives an empty object, while a user that is
  // present is written as it came, whatever its type. The keys come out in alphabetical order
  // because the JSON library sorts them, so account_code precedes name.
  const Case cases[] = {
      {{{"user", {{"name", "A"}, {"account_code", "1001"}}}}, R"({"account_code":"1001","name":"A"})"},
      {nullptr, "{}"},
      {json::object(), "{}"},
      {{{"user", nullptr}}, "null"},  // a user the server sent as null stays null
      {json::array({1}), "{}"},
      {{{"user", "x"}}, R"("x")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.dump());
    EXPECT_EQ(session::checked_user_text(c.data), c.text);
  }
}

TEST(LoginBootMessage, IsHandedOutOnce) {
  // The message is held outside any object, so this line needs a process in which nobody has left
  // one waiting.
  EXPECT_EQ(session::take_login_boot_message(), std::nullopt);
  session::set_login_boot_message("first");
  session::set_login_boot_message("");
  EXPECT_EQ(session::take_login_boot_message(), "") << "the later text replaces the earlier, even when empty";
  // Taking removes the message. The empty text above was a message, and no value means that none
  // is set.
  EXPECT_EQ(session::take_login_boot_message(), std::nullopt);
}

TEST(SavedLogin, EntropyKeepsEveryEntryApart) {
  // The first and third entries differ in the last field alone, the first and sixth in the first
  // field alone. The others would collide if the fields were simply joined: 1 with 23 and 12 with
  // 3 both read 123, and the last two give the same text when put in quotes without escaping.
  const std::vector<session::SavedLoginEntry> entries = {
      {"13800000001", "1001", "owner"}, {"13800000001", "1002", "member"}, {"13800000001", "1001", "member"},
      {"1", "23", "owner"},             {"12", "3", "owner"},              {"13800000002", "1001", "owner"},
      {"a\",\"b", "c", "owner"},        {"a", "b\",\"c", "owner"},
  };
  std::set<std::string> seen;
  // insert reports false for a text already in the set, so two entries that share their entropy
  // fail here, and the message shows which text was repeated.
  for (const auto& e : entries) EXPECT_TRUE(seen.insert(session::login_entropy(e)).second) << session::login_entropy(e);
}

TEST(SavedLogin, OnlyTheLogInWindowReachesTheStore) {
  // The name must match exactly: another case, a trailing space or an empty name is refused, with
  // no trimming first.
  for (const auto& [window, allowed] : std::vector<std::pair<std::string, bool>>{
           {"login", true}, {"float", false}, {"", false}, {"Login", false}, {"login ", false}})
    EXPECT_EQ(session::may_use_saved_login(window), allowed) << window;
}

}  // namespace
