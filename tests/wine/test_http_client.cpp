// The AI requests over real WinHTTP against a server in this process: the envelope as it comes
// off the wire, the headers sent, the session token, and every way an exchange can fail.
#include <httplib.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/states.h"
#include "cloud/ai_client.h"
#include "cloud/api_base.h"
#include "session/auth_state.h"
#include "cloud/http_client.h"
#include "wine/shell_fixture.h"
#include "shell/app.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Drives the AI client over real sockets on the loopback address and checks what comes back and
// what went out. An exchange test builds a server first, because its port is known only then, and
// next hands base() to the client, either through the VELMARINTH_API variable or directly to
// cloud::ai_request. TestServer answers through routes, while RawServer lets a function write raw
// bytes to one accepted socket. Handlers run on server threads, so what they record is read under
// a lock, through an atomic or after a join. The variable belongs to the whole process, so tests
// that set it must not overlap.
const std::string kUnreachablePrefix = "无法连接服务器（";
const std::string kUnreachableSuffix = "）。请检查网络后重试。";

// Compares only the fixed ends; the detail between them differs from failure to failure.
bool is_unreachable_text(const std::string& error) {
  return error.starts_with(kUnreachablePrefix) && error.ends_with(kUnreachableSuffix);
}

// An HTTP server on 127.0.0.1 in a thread of the test.
struct TestServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  // The routes are registered before the thread starts, so no request can meet a half-filled
  // server.
  explicit TestServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server);
    // Each request comes on a connection of its own; a kept-alive one would hold the server's
    // stop for its idle time-out.
    server.set_keep_alive_max_count(1);
    // Binding on the constructing thread makes the port known before base() is called. A client
    // that connects before the thread reaches its accept loop waits in the socket's queue.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  // stop() ends the accept loop so that join() can return; destroying a thread that is still
  // joinable would terminate the process.
  ~TestServer() {
    server.stop();
    thread.join();
  }
  // The base already ends in /api, so a client path of "/ai/slow" arrives as "/api/ai/slow", the
  // form in which routes must be registered.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
};

// A listening socket whose one connection is handled by hand, for answers a proper server
// never gives: a dropped connection, a stalled or cut body.
struct RawServer {
  SOCKET listener = INVALID_SOCKET;
  std::thread thread;
  int port = 0;
  // Written by the connection thread without a lock, so it may be read only after that thread is
  // joined, as received() does.
  std::string request;  // the first bytes received: the request head

  explicit RawServer(std::function<void(SOCKET)> on_connection) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zeroed, so sin_port is 0 and the system picks a free port; getsockname reads the choice back
    // below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(listener, 4);
    int len = sizeof(addr);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread = std::thread([this, fn = std::move(on_connection)] {
      SOCKET s = accept(listener, nullptr, nullptr);
      // The destructor closed the listener before anyone connected; the handler is then not
      // called.
      if (s == INVALID_SOCKET) return;
      // Read the request head (and the small body with it) before answering.
      char buf[8192];
      // A single read. If the client sends nothing, request stays empty and the handler still
      // runs.
      const int n = recv(s, buf, sizeof(buf), 0);
      if (n > 0) request.assign(buf, n);
      fn(s);
      // Closing is part of the answer: a handler that returns early produces the dropped
      // connection or the cut body.
      closesocket(s);
    });
  }
  // Waits until the connection has been handled and returns what the client sent.
  std::string received() {
    // The join is both the wait and what makes reading request sound. It blocks until a client has
    // connected, so call it after sending; the check lets the destructor follow without a second
    // join.
    if (thread.joinable()) thread.join();
    return request;
  }
  ~RawServer() {
    closesocket(listener);  // ends an accept that never came
    if (thread.joinable()) thread.join();
    WSACleanup();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/api"; }
};

void send_text(SOCKET s, std::string_view text) { send(s, text.data(), static_cast<int>(text.size()), 0); }

// Points the program's base address at a test server for one test.
struct ApiVariable {
  std::optional<std::wstring> before;
  explicit ApiVariable(const std::string& value) {
    wchar_t old[2048];
    const DWORD n = GetEnvironmentVariableW(L"VELMARINTH_API", old, 2048);
    // On success the call returns the length without the terminator; for a buffer that is too
    // small it returns the size needed, hence the upper bound.
    if (n > 0 && n < 2048) before = std::wstring(old, n);
    // Widening byte by byte is right only for ASCII, which the addresses used here are.
    SetEnvironmentVariableW(L"VELMARINTH_API", std::wstring(value.begin(), value.end()).c_str());
  }
  // A null value deletes the variable.
  ~ApiVariable() { SetEnvironmentVariableW(L"VELMARINTH_API", before ? before->c_str() : nullptr); }
};

struct WireCase {
  const char* route;
  int status;
  const char* content_type;
  std::string body;
  bool ok;
  nlohmann::json data;
  std::string error;  // exact, or a prefix when it ends with "："
};

TEST(AiClient, EnvelopeOffTheWire) {
  // The rows fix the order of the rules: a missing data field is a success with null data, 0.0
  // does not count as the code 0, and status 500 fails even with code 0. A 401 shows the server's
  // message unless it is empty, and a body that is not JSON is a parse failure.
  const WireCase cases[] = {
      {"/ai/null", 200, "application/json", R"({"code":0})", true, nullptr, ""},
      {"/ai/data", 200, "application/json; charset=utf-8", R"({"code":0,"data":{"replies":[{"tag":"礼貌","content":"您好"}]}})",
       true, {{"replies", {{{"content", "您好"}, {"tag", "礼貌"}}}}}, ""},
      {"/ai/float", 200, "application/json", R"({"code":0.0})", false, nullptr, "AI 服务返回异常（HTTP 200 OK）"},
      {"/ai/500", 500, "application/json", R"({"code":0,"data":{}})", false, nullptr,
       "AI 服务返回异常（HTTP 500 Internal Server Error）"},
      {"/ai/401", 401, "application/json", R"({"code":40101,"message":"该账号已在另一台设备登录，请重新登录"})", false,
       nullptr, "该账号已在另一台设备登录，请重新登录"},
      {"/ai/401-empty", 401, "application/json", R"({"code":40102,"message":""})", false, nullptr,
       "AI 服务返回异常（HTTP 401 Unauthorized）"},
      {"/ai/502", 502, "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>", false, nullptr,
       "响应解析失败："},
  };
  TestServer server([&](httplib::Server& s) {
    for (const auto& c : cases) {
      // Capturing c by reference holds because cases is declared before the server and so outlives
      // its threads.
      s.Post(std::string("/api") + c.route, [&c](const httplib::Request&, httplib::Response& res) {
        res.status = c.status;
        res.set_content(c.body, c.content_type);
      });
    }
  });
  // The extra slashes must be stripped by the client; otherwise the path would match none of the
  // routes.
  ApiVariable api(server.base() + "///");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    const auto r = cloud::post_ai_json(c.route, nlohmann::json::object(), "");
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.data, c.data);
    } else if (c.error.ends_with("：")) {
      // The parser's own wording follows the prefix and is not pinned.
      EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
    } else {
      EXPECT_EQ(r.error, c.error);
    }
  }
}

struct Seen {
  std::mutex lock;
  std::string method, path, content_type, authorization, body;
  bool has_authorization = false;

  std::string last_authorization() {
    std::lock_guard g(lock);
    return authorization;
  }
};

TEST(AiClient, SendsJsonAndTheSessionToken) {
  Seen seen;
  TestServer server([&](httplib::Server& s) {
    s.Post("/api/ai/generate", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard g(seen.lock);
      seen.method = req.method;
      seen.path = req.path;
      seen.content_type = req.get_header_value("Content-Type");
      // get_header_value gives an empty string for a missing header too, so presence is recorded
      // separately.
      seen.has_authorization = req.has_header("Authorization");
      seen.authorization = req.get_header_value("Authorization");
      seen.body = req.body;
      res.set_content(R"({"code":0,"data":{"ok":true}})", "application/json");
    });
  });
  ApiVariable api(server.base());
  const nlohmann::json body = {{"scenario", "礼貌"}, {"message", "在吗"}, {"count", 3}};

  // No session: the request still goes out, with an empty bearer token.
  auto r = cloud::post_ai_json("/ai/generate", body, "");
  ASSERT_TRUE(r.ok) << r.error;
  {
    // The scope releases the lock before the next request to this server, whose handler needs the
    // same mutex.
    std::lock_guard g(seen.lock);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/api/ai/generate");
    EXPECT_EQ(seen.content_type, "application/json");
    // nlohmann::json keeps object keys sorted, so count comes first although body was written with
    // scenario first.
    EXPECT_EQ(seen.body, R"({"count":3,"message":"在吗","scenario":"礼貌"})");
    EXPECT_TRUE(seen.has_authorization);
    EXPECT_EQ(seen.authorization, "Bearer");  // the server trims the value's trailing space
  }
  {
    // On the wire: "Bearer " with nothing behind, after the content type.
    RawServer raw([](SOCKET s) { send_text(s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"code\":0}"); });
    ApiVariable raw_api(raw.base());
    EXPECT_TRUE(cloud::post_ai_json("/ai/generate", body, "").ok);
    const std::string head = raw.received();
    EXPECT_TRUE(head.starts_with("POST /api/ai/generate HTTP/1.1\r\n")) << head;
    const size_t type = head.find("\r\nContent-Type: application/json\r\n");
    // The line breaks on both sides match the whole line, including the space after Bearer that
    // the other server trims away.
    const size_t auth_line = head.find("\r\nAuthorization: Bearer \r\n");
    EXPECT_NE(type, std::string::npos) << head;
    EXPECT_NE(auth_line, std::string::npos) << head;
    EXPECT_LT(type, auth_line);
  }

  r = cloud::post_ai_json("/ai/generate", body, "tok-123.abc");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(seen.last_authorization(), "Bearer tok-123.abc");
}

TEST(AiClient, TheWholeExchangeHasOneTimeLimit) {
  TestServer server([](httplib::Server& s) {
    s.Post("/api/ai/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(2s);
      res.set_content(R"({"code":0})", "application/json");
    });
  });
  ApiVariable api(server.base());
  const auto start = Clock::now();
  const auto r = cloud::post_ai_json("/ai/slow", nlohmann::json::object(), "", 800ms);
  const auto took = Clock::now() - start;
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(is_unreachable_text(r.error)) << r.error;
  // The bound lies below the handler's 2 s sleep, so passing it shows the client gave up by
  // itself, with 900 ms of slack over its 800 ms limit.
  EXPECT_LT(took, 1700ms) << "the wait for the headers is limited";

  // The same server answers within a longer limit.
  EXPECT_TRUE(cloud::post_ai_json("/ai/slow", nlohmann::json::object(), "", 10s).ok);
}

TEST(HttpClient, AHeaderValueWithALineBreakIsNeverSent) {
  using namespace std::string_literals;
  std::atomic<int> hits{0};
  std::atomic<int> injected{0};
  TestServer server([&](httplib::Server& s) {
    s.Post("/api/ai/generate", [&](const httplib::Request& req, httplib::Response& res) {
      ++hits;
      if (req.has_header("X-Injected")) ++injected;
      res.set_content(R"({"code":0})", "application/json");
    });
  });
  ApiVariable api(server.base());
  // The s suffix keeps the NUL inside the last token, which has five characters; a plain literal
  // would stop at "tok" and be a valid token.
  const std::string tokens[] = {"tok\r\nX-Injected: yes", "tok\nX-Injected: yes", "tok\r\n\r\n{}", "tok\0X"s};
  for (const std::string& token : tokens) {
    SCOPED_TRACE(testing::PrintToString(token));
    const auto r = cloud::post_ai_json("/ai/generate", nlohmann::json::object(), token, 3s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(is_unreachable_text(r.error)) << r.error;
    EXPECT_NE(r.error.find("Authorization"), std::string::npos) << r.error;
    // The same token one layer lower, where the kind of error is visible and not only its text.
    const auto direct = cloud::http_request(cloud::ai_request(server.base(), "/ai/generate", token, nullptr, 3s));
    EXPECT_EQ(direct.error, cloud::HttpError::BadHeader) << direct.error_text;
  }
  // Zero hits shows that the refusal comes before sending. The valid token below raises the same
  // counter to 1, which proves that the route counts.
  EXPECT_EQ(hits.load(), 0) << "a refused request reaches no server";
  EXPECT_EQ(injected.load(), 0);

  // The same server is reached by a clean token.
  EXPECT_TRUE(cloud::post_ai_json("/ai/generate", nlohmann::json::object(), "tok", 3s).ok);
  EXPECT_EQ(hits.load(), 1);
}

struct BrokenCase {
  const char* why;
  // Runs on the accepted socket once the request was read; returning from it closes the
  // connection.
  std::function<void(SOCKET)> server;
  cloud::HttpError kind;
};

TEST(HttpClient, BrokenExchangesAreFailures) {
  // Whether the connection closes or stays silent decides the kind. The cut body announces 100
  // bytes, sends 10 and closes, which is Transport; the stalled one announces 40, sends 10 and
  // keeps the socket open beyond the limit, which is Timeout.
  const BrokenCase cases[] = {
      {"connection dropped before any answer", [](SOCKET) {}, cloud::HttpError::Transport},
      {"body cut short of its length",
       [](SOCKET s) { send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"code\":0,"); },
       cloud::HttpError::Transport},
      {"body stalls past the limit",
       [](SOCKET s) {
         send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40\r\n\r\n{\"code\":0,");
         // Longer than the 800 ms limit and the 1600 ms bound below, so a return in time cannot
         // come from the server closing the socket.
         std::this_thread::sleep_for(1800ms);
       },
       cloud::HttpError::Timeout},
      {"headers never end",
       [](SOCKET s) {
         send_text(s, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
         std::this_thread::sleep_for(1800ms);
       },
       cloud::HttpError::Timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Its destructor joins the sleeping handler, so a round lasts longer than the request; the
    // time is therefore checked inside the round.
    RawServer server(c.server);
    cloud::HttpRequest req = cloud::ai_request(server.base(), "/ai/generate", "t", {{"a", 1}}, 800ms);
    const auto start = Clock::now();
    const auto r = cloud::http_request(req);
    EXPECT_LT(Clock::now() - start, 1600ms);
    EXPECT_EQ(r.error, c.kind) << r.error_text << " status " << r.status << " body " << r.body;
    EXPECT_FALSE(r.error_text.empty());
    EXPECT_TRUE(is_unreachable_text(cloud::ai_result_from(r).error));
  }
}

TEST(HttpClient, UnusableAddresses) {
  // A port nobody listens on: take one from the system and close it again.
  int closed_port;
  {
    RawServer probe([](SOCKET) {});
    // Copied out before the scope ends, as the destructor closes the listener and nothing answers
    // on the port from then on.
    closed_port = probe.port;
    // Connect once so the probe's accept returns and the port is released.
    cloud::http_request(cloud::ai_request(probe.base(), "/", "", nullptr, 1000ms));
  }
  struct Case {
    const char* why;
    std::string base;
    cloud::HttpError kind;
  } cases[] = {
      {"refused connection", "http://127.0.0.1:" + std::to_string(closed_port) + "/api", cloud::HttpError::Connect},
      {"empty base has no host", "", cloud::HttpError::BadUrl},
      {"base ending in a space", "http://127.0.0.1:" + std::to_string(closed_port) + "/api ", cloud::HttpError::BadUrl},
      {"other scheme", "ftp://127.0.0.1/api", cloud::HttpError::BadUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const auto r = cloud::http_request(cloud::ai_request(c.base, "/ai/generate", "", nullptr, 2000ms));
    EXPECT_EQ(r.error, c.kind) << r.error_text;
    // The kinds differ for the program, but the user sees the same sentence around each detail.
    EXPECT_TRUE(is_unreachable_text(cloud::ai_result_from(r).error));
  }
}

TEST(ApiBase, EnvironmentAndBuiltInDefault) {
  // Removed first, so the default is tested whatever the environment of the run holds.
  SetEnvironmentVariableW(L"VELMARINTH_API", nullptr);
  EXPECT_EQ(cloud::api_base(), "http://127.0.0.1:18650/api");
  {
    ApiVariable api("http://127.0.0.1:1/api///");
    EXPECT_EQ(cloud::api_base(), "http://127.0.0.1:1/api") << "read again on every call";
  }
  // Set but empty is not the same as unset: the empty base is returned as it is, and a request
  // built on it fails with BadUrl.
  SetEnvironmentVariableW(L"VELMARINTH_API", L"");
  EXPECT_EQ(cloud::api_base(), "");
  // 0xD800 is the first half of a surrogate pair, and the slash after it is no second half.
  const wchar_t lone_surrogate[] = {L'h', 0xD800, L'/', 0};
  SetEnvironmentVariableW(L"VELMARINTH_API", lone_surrogate);
  EXPECT_EQ(cloud::api_base(), "http://127.0.0.1:18650/api") << "not Unicode text: the default";
  SetEnvironmentVariableW(L"VELMARINTH_API", nullptr);
}

}  // namespace
