// The native panel's client against the local cloud: what reaches the server, how every kind of
// answer and failure reads, its two time limits, and the site page it opens.
#include <windows.h>
#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "library/panel_client.h"
#include "wine/cloud/cloud_client.h"
#include "wine/session_app.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;
using testing_support::Cloud;

// Points the server base address elsewhere for one test.
struct ApiVariable {
  // Empty when the variable had no value; the destructor then passes null, which removes the
  // variable instead of leaving it set.
  std::optional<std::wstring> before;
  explicit ApiVariable(const std::string& value) {
    wchar_t old[2048];
    const DWORD n = GetEnvironmentVariableW(L"VELMARINTH_API", old, 2048);
    if (n > 0 && n < 2048) before = std::wstring(old, n);
    // Each char is widened on its own, which holds for ASCII only, so the base address must be
    // plain ASCII.
    SetEnvironmentVariableW(L"VELMARINTH_API", std::wstring(value.begin(), value.end()).c_str());
  }
  ~ApiVariable() { SetEnvironmentVariableW(L"VELMARINTH_API", before ? before->c_str() : nullptr); }
};

// Tests change `token` directly to play another session; the installed routine reads it at each
// call, so nothing has to be installed again.
struct PanelCloud : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  std::optional<std::string> token;  // what the session holds

  void SetUp() override {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    token = cloud.login("13900000401").token;
    ASSERT_FALSE(token->empty());
    // Limits this wide keep a slow machine from turning an ordinary answer into a timeout; the
    // test of the limits sets its own.
    use_limits(20s, 20s);
  }
  // The installed routine holds `this`, so it has to go before the fixture does.
  void TearDown() override { library::set_panel_client_routines({}); }

  // Replaces the whole set of routines, so the token source is given again along with the two
  // limits.
  void use_limits(std::chrono::milliseconds head, std::chrono::milliseconds body) {
    library::PanelClientRoutines r;
    r.current_token = [this] { return token; };
    r.head_limit = head;
    r.body_limit = body;
    library::set_panel_client_routines(r);
  }
  // The requests the server logged since the last clear.
  json logged() { return cloud.call("GET", "/__test/requests"); }
  // A test that counts requests calls this just before sending them, so that earlier traffic is
  // not in its count.
  void clear_log() { cloud.call("DELETE", "/__test/requests"); }
};

// HTTP header names ignore case, hence `_stricmp`. This tells a missing header from an empty one,
// which `header` cannot: it returns an empty string for both.
bool has_header(const json& entry, const std::string& name) {
  for (const auto& [key, value] : entry["headers"].items())
    if (_stricmp(key.c_str(), name.c_str()) == 0) return true;
  return false;
}

std::string header(const json& entry, const std::string& name) {
  for (const auto& [key, value] : entry["headers"].items())
    if (_stricmp(key.c_str(), name.c_str()) == 0) return value.get<std::string>();
  return {};
}

// The error alone would not prove that the request stayed here; the empty server log does, for a
// reading, a writing and a deleting method alike.
TEST_F(PanelCloud, WithoutATokenNothingIsSent) {
  token.reset();
  clear_log();
  for (const char* method : {"GET", "POST", "DELETE"}) {
    const auto r = library::panel_api_request(method, "/categories", json{{"name", "x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "未登录，请先登录");
  }
  EXPECT_EQ(logged(), json::array());
}

TEST_F(PanelCloud, TheSessionsTokenReachesTheServer) {
  // The program's own wiring: the token comes from the session state of the application.
  testing_support::SessionApp s;
  // The fixture holds a valid token at this point, so no token here shows that the answer comes
  // from the new application's session, which is still empty.
  EXPECT_EQ(library::current_token(), std::nullopt);
  EXPECT_EQ(library::panel_api_request("GET", "/auth/me").error, "未登录，请先登录");

  s.auth().set_token(*token);
  EXPECT_EQ(library::current_token(), token);
  const auto me = library::panel_api_request("GET", "/auth/me");
  ASSERT_TRUE(me.ok) << me.error;
  EXPECT_EQ(me.data["user"]["phone"], "13900000401");

  // An empty token is sent as it is, and the server refuses it.
  clear_log();
  // An empty string is not the same as no token: without one the client answers by itself that
  // nobody is logged in, while the empty one goes out and comes back as an expired log-in.
  s.auth().set_token(std::string());
  EXPECT_EQ(library::current_token(), std::string());
  EXPECT_EQ(library::panel_api_request("GET", "/auth/me").error, "登录已过期，请重新登录");
  const json seen = logged();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(header(seen[0], "Authorization").starts_with("Bearer")) << seen[0];
  // The blank after "Bearer" may or may not survive the trip, so both 6 and 7 characters pass;
  // anything longer would mean that a token was sent.
  EXPECT_LE(header(seen[0], "Authorization").size(), std::string("Bearer ").size()) << seen[0];
}

TEST_F(PanelCloud, RequestsOnTheWire) {
  clear_log();
  const auto made = library::panel_api_request("POST", "/categories", json{{"scope", "private"}, {"name", "售后"}});
  ASSERT_TRUE(made.ok) << made.error;
  // The server's id for the new category is needed for the DELETE path below, which is why that
  // request comes last.
  const int64_t id = made.data["id"].get<int64_t>();
  const auto page = library::panel_api_request("GET", "/replies?page=1&page_size=100");
  ASSERT_TRUE(page.ok) << page.error;
  EXPECT_TRUE(page.data["list"].is_array()) << page.data;
  // "patch" and "HEAD" are not passed on as they are: both reach the server as GET, as the third
  // and fourth expected entries show.
  EXPECT_TRUE(library::panel_api_request("patch", "/categories").ok);
  EXPECT_TRUE(library::panel_api_request("HEAD", "/categories").ok);
  const auto gone = library::panel_api_request("DELETE", "/categories/" + std::to_string(id));
  EXPECT_TRUE(gone.ok) << gone.error;

  const json seen = logged();
  // This must stop the test on a wrong count, because the loop below runs over `seen` and indexes
  // the five entries of `expected` with the same number.
  ASSERT_EQ(seen.size(), 5u) << seen;
  struct Expect {
    const char* method;
    std::string path, query;
    // True where a Content-Type must be present; it goes with a body, so the GET and DELETE
    // requests must not carry one.
    bool typed;
    std::string body;
  };
  // The body is compared as text: `json` writes its keys in sorted order, so "name" comes before
  // "scope" although the call gave them the other way round.
  const Expect expected[] = {
      {"POST", "/api/categories", "", true, R"({"name":"售后","scope":"private"})"},
      {"GET", "/api/replies", "page=1&page_size=100", false, ""},
      {"GET", "/api/categories", "", false, ""},
      {"GET", "/api/categories", "", false, ""},
      {"DELETE", "/api/categories/" + std::to_string(id), "", false, ""},
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i]["method"], expected[i].method);
    EXPECT_EQ(seen[i]["path"], expected[i].path);
    EXPECT_EQ(seen[i]["query"], expected[i].query);
    EXPECT_EQ(header(seen[i], "Authorization"), "Bearer " + *token);
    EXPECT_EQ(has_header(seen[i], "Content-Type"), expected[i].typed) << seen[i]["headers"];
    if (expected[i].typed) {
      EXPECT_EQ(header(seen[i], "Content-Type"), "application/json");
    }
    EXPECT_EQ(seen[i]["body"], expected[i].body);
  }
}

TEST_F(PanelCloud, EveryKindOfAnswer) {
  struct Case {
    const char* why;
    json fault;
    bool ok;
    json data;
    std::string error;  // a prefix when it ends with "："
  };
  // The envelope decides, not the HTTP status: code 0 under a 404 succeeds, and a 500 shows its
  // envelope's message. Only the integer 0 is success; "0" and 0.0 fail. A failure shows the
  // server's message, even an empty one, or the general text when there is none. A 401 stands
  // apart: its own message is replaced by the expired log-in text. In these rows `{1}` builds the
  // array [1].
  const Case cases[] = {
      {"401 with the server's own message", {{"status", 401}, {"json", {{"code", 40101}, {"message", "该账号已在另一台设备登录"}}}},
       false, nullptr, "登录已过期，请重新登录"},
      {"401 after an upgrade", {{"status", 401}, {"json", {{"code", 40102}, {"message", "系统已升级，请重新登录一次"}}}},
       false, nullptr, "登录已过期，请重新登录"},
      {"500 with an envelope", {{"status", 500}, {"json", {{"code", 1}, {"message", "x"}}}}, false, nullptr, "x"},
      {"code 0 without data", {{"json", {{"code", 0}}}}, true, nullptr, ""},
      {"code 0 under a 404", {{"status", 404}, {"json", {{"code", 0}, {"data", {1}}}}}, true, {1}, ""},
      {"code as text", {{"json", {{"code", "0"}, {"message", "m"}}}}, false, nullptr, "m"},
      {"code 0.0", {{"json", {{"code", 0.0}, {"data", 1}}}}, false, nullptr, "请求失败"},
      {"an empty message", {{"json", {{"code", 1}, {"message", ""}}}}, false, nullptr, ""},
      {"an HTML page", {{"status", 502}, {"body", "<html>bad gateway</html>"}}, false, nullptr, "请求失败"},
      {"an empty body", {{"status", 200}, {"body", ""}}, false, nullptr, "请求失败"},
      {"a cut body", {{"truncate", true}, {"json", {{"code", 0}, {"data", {{"list", json::array()}}}}}}, false, nullptr,
       "请求失败"},
      {"a dropped connection", {{"drop", true}}, false, nullptr, "请求失败："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The path and the single use tie the fault to the one request below, so it cannot spill over
    // into the next case.
    json armed = c.fault;
    armed["path"] = "/auth/me";
    armed["times"] = 1;
    cloud.fault(armed);
    const auto r = library::panel_api_request("GET", "/auth/me");
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.data, c.data);
    // The wide colon at the end marks a text that goes on with details the test cannot know word
    // for word, so only its start is compared.
    if (c.error.ends_with("：")) {
      EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
      EXPECT_GT(r.error.size(), c.error.size()) << "the client's own description follows";
    } else {
      EXPECT_EQ(r.error, c.error);
    }
  }

  // The server's own refusals of a session.
  for (const char* state : {"exchange", "displaced", "expired"}) {
    SCOPED_TRACE(state);
    // The length of the state's name gives the last digit, 8, 9 and 7, so each state gets an
    // account of its own and the fixture's session is not touched.
    const std::string other = cloud.login(std::string("1390000041") + std::to_string(std::strlen(state))).token;
    std::optional<std::string> keep = token;
    // The client asks the fixture for its token, so the marked session has to stand in `token`
    // during the call; the fixture's own is put back afterwards.
    token = other;
    cloud.mark_session(other, state);
    EXPECT_EQ(library::panel_api_request("GET", "/categories").error, "登录已过期，请重新登录");
    token = keep;
  }
}

TEST_F(PanelCloud, NoServerToAsk) {
  int closed_port;
  {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `addr` is still 0, so the system picks a free one and `getsockname` reads back
    // which. The socket never listens and is closed again, which leaves a port where a connection
    // finds nobody.
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    int len = sizeof(addr);
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    closed_port = ntohs(addr.sin_port);
    closesocket(s);
  }
  for (const std::string& base : {"http://127.0.0.1:" + std::to_string(closed_port) + "/api", std::string()}) {
    SCOPED_TRACE(base);
    // Lives for one round of the loop, so the cloud's address is back before the next round and
    // before the fixture is used again.
    ApiVariable api(base);
    const auto r = library::panel_api_request("GET", "/categories");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.starts_with("请求失败：")) << r.error;
    EXPECT_GT(r.error.size(), std::string("请求失败：").size()) << r.error;
  }
}

TEST_F(PanelCloud, TheHeadAndTheBodyHaveALimitEach) {
  struct Case {
    const char* why;
    std::chrono::milliseconds head, body;
    json fault;
    bool ok;
    std::string error;  // a prefix when it ends with "："
  };
  // The server waits 4 s where a limit must cut in and 1.2 s where one must not: each limit is
  // a second or more away from the server's wait, so a loaded machine cannot blur the two.
  const json answer = {{"code", 0}, {"data", {7}}};
  // In the third row the body takes 1.2 s under a head limit of 1 s and still succeeds, so the
  // body's time is not charged to the head. The two failures read differently: a late head brings
  // a description after the colon, a stalled body only the general text.
  const Case cases[] = {
      {"the head comes too late", 1s, 5s, {{"delay_ms", 4000}}, false, "请求失败："},
      {"the head comes in time", 4s, 5s, {{"delay_ms", 1200}, {"json", answer}}, true, ""},
      {"a slow body within its own limit", 1s, 4s, {{"stall_ms", 1200}, {"json", answer}}, true, ""},
      {"the body stalls past its limit", 4s, 1s, {{"stall_ms", 4000}, {"json", answer}}, false, "请求失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    use_limits(c.head, c.body);
    json armed = c.fault;
    armed["path"] = "/categories";
    armed["times"] = 1;
    cloud.fault(armed);
    const auto start = Clock::now();
    const auto r = library::panel_api_request("GET", "/categories");
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      // `json{7}` is the array [7], the same as the `{7}` given as data in `answer`.
      EXPECT_EQ(r.data, json{7});
    }
    if (c.error.ends_with("：")) {
      EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
    } else {
      EXPECT_EQ(r.error, c.error);
    }
    if (!c.ok) {
      // The limit that cuts in is 1 s and the server waits 4 s, so 3.5 s leaves a slow machine 2.5
      // s and still proves that the client did not wait for the server.
      EXPECT_LT(took, 3500ms) << "given up before the server's answer";
    }
    // The client may have given up while the fault was still at work, so the next case, on the
    // same path, starts from a cleared list.
    cloud.call("DELETE", "/__test/faults");
  }
}

TEST(PanelSite, OpensThePageOnTheSiteOfTheServer) {
  std::vector<std::string> opened;
  library::PanelClientRoutines r;
  r.open_url = [&](const std::string& url) { opened.push_back(url); };
  library::set_panel_client_routines(r);
  const std::string builtin(library::built_in_site());
  // A full address loses its "/api" ending and gets the page appended. The local server on port
  // 3000 maps to the site on port 8082, with or without "/api/". A base without a host, or with
  // "/API" in capitals, falls back to the built-in site.
  const std::pair<std::string, std::string> cases[] = {
      {"https://s.example.com/api", "https://s.example.com/portal.html"},
      {"http://127.0.0.1:3000", "http://localhost:8082/portal.html"},
      {"http://127.0.0.1:3000/api/", "http://localhost:8082/portal.html"},
      {"/api", builtin + "/portal.html"},
      {"https://s.example.com/API", builtin + "/portal.html"},
  };
  for (const auto& [base, url] : cases) {
    ApiVariable api(base);
    // Emptied for each case, so the comparison also catches a page opened twice.
    opened.clear();
    library::open_site_page("/portal.html");
    EXPECT_EQ(opened, std::vector<std::string>{url}) << base;
  }
  // Drops the opener, which refers to the local `opened`, and leaves an empty function in its
  // place; calling that one would throw, so the next line also proves that it is checked first.
  library::set_panel_client_routines({});
  library::open_site_page("/portal.html");  // no opener: nothing happens
}

}  // namespace
