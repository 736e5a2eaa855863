// The page host: pages served with the script interface, calls carried with the window known,
// every request without the window's secret, with a foreign Host or Origin refused, and calls
// answered in full under a burst while event streams stay open; bodies refused from their head
// alone with the refusal read by a caller still sending; slow and silent connections that
// neither hold the calls up nor stay for ever, and failed accepts that the host outlives.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <list>
#include <memory>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/page_host.h"
#include "shell/page_host_workers.h"

namespace {

using nlohmann::json;

const config::Asset kAssets[] = {
    {"/login.html", "<!doctype html><html><head><title>登录</title></head><body></body></html>"},
    {"/float.html", "<html><HEAD></HEAD><body></body></html>"},
    {"/app-icon.png", "\x89PNG\r\n\x1a\n"},
};

struct Call {
  std::string label, command;
  json args;
};

struct HostFixture : ::testing::Test {
  shell::PageHost host;
  std::mutex lock;
  std::vector<Call> calls;
  std::string login_url, float_url;

  void SetUp() override {
    std::string error;
    shell::PageHostOptions options;
    options.port = 0;
    options.connect_origins = [] { return std::vector<std::string>{"http://127.0.0.1:18650"}; };
    ASSERT_TRUE(host.start(kAssets, [this](const std::string& label, const std::string& cmd, const json& args) {
      std::lock_guard g(lock);
      calls.push_back({label, cmd, args});
      if (cmd == "fails") return shell::PageInvokeResult{false, json("写入剪贴板失败")};
      return shell::PageInvokeResult{true, json{{"echo", args}}};
    }, error, options)) << error;
    login_url = host.open_window("login", "login.html");
    float_url = host.open_window("float", "float.html");
  }

  std::string path_of(const std::string& url) { return url.substr(host.origin().size()); }
  std::string secret_of(const std::string& url) {
    const auto p = path_of(url);  // /__w/<secret>/page
    return p.substr(5, p.find('/', 5) - 5);
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", host.port());
    c.set_read_timeout(5, 0);
    return c;
  }
  httplib::Result invoke(const std::string& secret, const json& body, httplib::Headers extra = {}) {
    auto c = client();
    extra.emplace("X-Shell-Secret", secret);
    return c.Post("/__shell/invoke", extra, body.dump(), "application/json");
  }
};

// A connection of the test's own, byte by byte where it must be.
class RawConnection {
 public:
  explicit RawConnection(int port) : sock_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = sock_ != INVALID_SOCKET && ::connect(sock_, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0;
  }
  ~RawConnection() {
    if (sock_ != INVALID_SOCKET) httplib::detail::close_socket(sock_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = httplib::detail::send_socket(sock_, bytes.data(), bytes.size(), 0);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // True while the host has neither answered nor closed the connection.
  bool open_and_silent() const { return httplib::detail::select_read(sock_, 0, 0) == 0; }
  // What the host sent until it closed the connection or `limit` passed.
  std::string answer(std::chrono::seconds limit = std::chrono::seconds(20)) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      if (httplib::detail::select_read(sock_, 0, 100'000) <= 0) continue;
      const ssize_t n = httplib::detail::read_socket(sock_, buf, sizeof(buf), 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // The status of the answer, 0 when none came.
  int status(std::chrono::seconds limit = std::chrono::seconds(20)) {
    const std::string got = answer(limit);
    return got.starts_with("HTTP/1.1 ") ? std::atoi(got.c_str() + 9) : 0;
  }

 private:
  socket_t sock_;
  bool connected_ = false;
};

TEST_F(HostFixture, ServesPagesWithTheScriptInterface) {
  auto c = client();
  auto page = c.Get(path_of(login_url));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  const auto head = page->body.find("<head>");
  const auto script = page->body.find("__velmarinthShell");
  ASSERT_NE(script, std::string::npos);
  EXPECT_GT(script, head) << "installed inside head";
  EXPECT_LT(script, page->body.find("<title>")) << "before the page's own content";
  EXPECT_NE(page->body.find(secret_of(login_url)), std::string::npos);

  // A page without a window's secret is served as it is.
  auto bare = c.Get("/login");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->status, 200);
  EXPECT_EQ(bare->body, std::string(kAssets[0].body));

  auto icon = c.Get("/__w/" + secret_of(float_url) + "/app-icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/png");

  auto missing = c.Get("/nothing.png");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404) << "no index.html among these assets";
}

TEST_F(HostFixture, CarriesCallsWithTheCallingWindow) {
  auto r = invoke(secret_of(float_url), {{"cmd", "set_snap"}, {"args", {{"enabled", false}}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(json::parse(r->body), (json{{"ok", true}, {"value", {{"echo", {{"enabled", false}}}}}}));

  auto rejected = invoke(secret_of(login_url), {{"cmd", "fails"}});
  ASSERT_TRUE(rejected);
  EXPECT_EQ(json::parse(rejected->body), (json{{"ok", false}, {"error", "写入剪贴板失败"}}));

  std::lock_guard g(lock);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].label, "float");
  EXPECT_EQ(calls[0].command, "set_snap");
  EXPECT_EQ(calls[1].label, "login");
  EXPECT_EQ(calls[1].args, json::object()) << "a call without arguments carries an empty object";
}

TEST_F(HostFixture, RefusesStrangers) {
  const std::string good = secret_of(float_url);
  const std::string port = std::to_string(host.port());
  struct Case {
    const char* name;
    std::string secret;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"no secret", "", {}, 403},
      {"wrong secret", std::string(good.size(), '0'), {}, 403},
      {"secret of another prefix", good.substr(0, good.size() - 1), {}, 403},
      {"rebinding host name", good, {{"Host", "evil.example:" + port}}, 403},
      {"loopback on another port", good, {{"Host", "127.0.0.1:1"}}, 403},
      {"another origin", good, {{"Origin", "http://evil.example"}}, 403},
      {"another loopback origin", good, {{"Origin", "http://127.0.0.1:1"}}, 403},
      {"own origin", good, {{"Origin", "http://127.0.0.1:" + port}}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = invoke(c.secret, {{"cmd", "app_version"}}, c.headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
  }
  std::lock_guard g(lock);
  EXPECT_EQ(calls.size(), 1u) << "only the trusted call reached the program";
}

TEST_F(HostFixture, BodiesThatAreNoCallAreBadRequests) {
  const std::string secret = secret_of(float_url);
  const std::string deep = "{\"cmd\":\"x\",\"args\":" + std::string(20'000, '[') + std::string(20'000, ']') + "}";
  std::string objects = "{\"cmd\":\"x\",\"args\":";
  for (int i = 0; i < 20'000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(20'001, '}');
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "{\"cmd\":"},
      {"no command", R"({"args":{}})"},
      {"arguments nested 20,000 arrays deep", deep},
      {"arguments nested 20,000 objects deep", objects},
  };
  for (const auto& [why, body] : cases) {
    SCOPED_TRACE(why);
    auto r = client().Post("/__shell/invoke", {{"X-Shell-Secret", secret}}, body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(json::parse(r->body), (json{{"ok", false}, {"error", "bad request"}}));
  }
  std::lock_guard g(lock);
  EXPECT_TRUE(calls.empty());
}

// A call whose one argument is a text carries the text as its body, its command and argument
// named in the head; the program gets the same call as from JSON.
TEST_F(HostFixture, TextCallsCarryTheirArgumentAsTheBody) {
  const std::string secret = secret_of(float_url);
  const std::string document = "{\"templates\":[{\"title\":\"售后 \\\"引号\\\"\\n\"}]}\r\n\t" + std::string(3'000'000, 'x');
  struct Case {
    const char* why;
    std::string command, argument, body;
    int status;
  };
  const Case cases[] = {
      {"a data document", "storage_save", "contents", document, 200},
      {"an empty text", "dev_log", "msg", "", 200},
      {"no argument name", "storage_save", "", "x", 400},
      {"a command name with a space", "storage save", "contents", "x", 400},
      {"an argument name starting with a digit", "storage_save", "1contents", "x", 400},
      {"a command name of 65 characters", std::string(65, 'a'), "contents", "x", 400},
      {"a text that is not UTF-8", "storage_save", "contents", "ab\xff\xfe", 400},
      {"a cut character", "storage_save", "contents", "\xe5\x94", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    {
      std::lock_guard g(lock);
      calls.clear();
    }
    httplib::Headers head{{"X-Shell-Secret", secret}, {"X-Shell-Command", c.command}};
    if (!c.argument.empty()) head.emplace("X-Shell-Text", c.argument);
    auto r = client().Post("/__shell/invoke", head, c.body, "text/plain;charset=UTF-8");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    std::lock_guard g(lock);
    if (c.status != 200) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, c.command);
    EXPECT_EQ(calls[0].args, (json{{c.argument, c.body}}));
  }
}

// Decided from the head alone: the host answers while most of the body has not been sent, and
// would never see the rest.
TEST_F(HostFixture, RefusesABodyBeforeReadingIt) {
  const std::string good = secret_of(float_url);
  const std::string host_line = "Host: 127.0.0.1:" + std::to_string(host.port()) + "\r\n";
  struct Case {
    const char* why;
    std::string head;
    int status;
  };
  const std::string huge = "Content-Length: 314572800\r\n";  // 300 MB, of which 64 KB are sent
  const Case cases[] = {
      {"a wrong secret", "POST /__shell/invoke HTTP/1.1\r\n" + host_line + "X-Shell-Secret: " + std::string(good.size(), '0') +
                             "\r\n" + huge, 403},
      {"no secret", "POST /__shell/invoke HTTP/1.1\r\n" + host_line + huge, 403},
      {"a stranger's host name", "POST /__shell/invoke HTTP/1.1\r\nHost: evil.example\r\nX-Shell-Secret: " + good + "\r\n" + huge,
       403},
      {"a body above the limit", "POST /__shell/invoke HTTP/1.1\r\n" + host_line + "X-Shell-Secret: " + good + "\r\n" +
                                     "Content-Length: " + std::to_string(shell::kCallBodyLimit + 1) + "\r\n", 413},
      {"a wrong secret that asks to be invited", "POST /__shell/invoke HTTP/1.1\r\n" + host_line +
                                                     "Expect: 100-continue\r\nX-Shell-Secret: x\r\n" + huge, 403},
      {"a body to a path that takes none", "POST /login.html HTTP/1.1\r\n" + host_line + huge, 404},
      {"another method", "PUT /__shell/invoke HTTP/1.1\r\n" + host_line + "X-Shell-Secret: " + good + "\r\n" + huge, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RawConnection conn(host.port());
    ASSERT_TRUE(conn.connected());
    ASSERT_TRUE(conn.send(c.head + "\r\n" + std::string(64 * 1024, '{')));
    EXPECT_EQ(conn.status(), c.status);
  }
  std::lock_guard g(lock);
  EXPECT_TRUE(calls.empty());
}

// A host of limits of the test's own, with one window, that counts the calls it takes.
struct LimitedHost {
  shell::PageHost host;
  std::atomic<int> calls{0};
  std::string secret;
  bool started = false;

  explicit LimitedHost(shell::PageHostOptions options) {
    std::string error;
    options.port = 0;
    started = host.start(kAssets, [this](const std::string&, const std::string&, const json&) {
      ++calls;
      return shell::PageInvokeResult{true, json("ok")};
    }, error, options);
    const std::string url = host.open_window("float", "float.html");
    const auto at = url.find("/__w/") + 5;
    secret = url.substr(at, url.find('/', at) - at);
  }
};

TEST(PageHostLimits, ABodyWithoutALengthIsBoundedAsItArrives) {
  shell::PageHostOptions options;
  options.call_body_limit = 1000;
  LimitedHost limited(options);
  ASSERT_TRUE(limited.started);
  const std::string& secret = limited.secret;
  std::atomic<int>& calls = limited.calls;

  httplib::Client c("127.0.0.1", limited.host.port());
  c.set_read_timeout(10, 0);
  for (const auto& [padding, status] : {std::pair{900, 200}, std::pair{1100, 413}}) {
    SCOPED_TRACE(padding);
    const std::string body = json{{"cmd", "x"}, {"args", {{"pad", std::string(padding, 'p')}}}}.dump();
    // A content provider without a length goes out chunked.
    auto r = c.Post("/__shell/invoke", {{"X-Shell-Secret", secret}},
                    [&](size_t offset, httplib::DataSink& sink) {
                      if (offset < body.size()) sink.write(body.data() + offset, std::min<size_t>(100, body.size() - offset));
                      else sink.done();
                      return true;
                    },
                    "application/json");
    // Refused while the rest of the body is still on its way: the caller gets the answer all the same.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status);
  }
  EXPECT_EQ(calls, 1);
}

// Twelve neighbours that send their request one byte at a time hold none of the workers: a call
// gets its answer while they go on, and each of them is still waiting then.
TEST_F(HostFixture, SlowConnectionsHoldNoWorker) {
  constexpr int kSlow = 12;
  const std::string head = "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(host.port()));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send(head.substr(0, 1)));
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    for (size_t at = 1; at < head.size() && !done; ++at) {
      for (auto& s : slow) s->send(head.substr(at, 1));
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  httplib::Client c("127.0.0.1", host.port());
  // Well below the head's deadline: an answer only after the slow ones were cut would fail.
  c.set_connection_timeout(3, 0);
  c.set_read_timeout(3, 0);
  auto r = c.Post("/__shell/invoke", {{"X-Shell-Secret", secret_of(float_url)}}, json{{"cmd", "get_auth"}}.dump(),
                  "application/json");
  const bool still_waiting = std::all_of(slow.begin(), slow.end(), [](auto& s) { return s->open_and_silent(); });
  done = true;
  drip.join();
  ASSERT_TRUE(r) << "no answer while the slow connections dripped";
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(still_waiting) << "the answer came only after the slow connections were cut";
}

TEST(PageHostLimits, SlowHeadsAndBodiesAreCutAtTheirDeadlines) {
  shell::PageHostOptions options;
  options.head_deadline = std::chrono::milliseconds(300);
  options.body_deadline = std::chrono::milliseconds(300);
  LimitedHost limited(options);
  ASSERT_TRUE(limited.started);
  shell::PageHost& host = limited.host;
  const std::string& secret = limited.secret;
  const std::string host_line = "Host: 127.0.0.1:" + std::to_string(host.port()) + "\r\n";

  RawConnection silent(host.port());
  RawConnection half_head(host.port());
  RawConnection half_body(host.port());
  ASSERT_TRUE(half_head.send("GET /login.html HTTP/1.1\r\n" + host_line));
  ASSERT_TRUE(half_body.send("POST /__shell/invoke HTTP/1.1\r\n" + host_line + "X-Shell-Secret: " + secret +
                             "\r\nContent-Length: 100\r\n\r\n{\"cmd\""));
  // Each ends with the host's close, whatever it said before (a connection cut in its head gets
  // no answer at all).
  EXPECT_EQ(silent.answer(), "");
  EXPECT_EQ(half_head.answer(), "");
  EXPECT_TRUE(half_body.answer().starts_with("HTTP/1.1 400 "));
  EXPECT_EQ(limited.calls, 0);
}

// A page's call on a connection of its own, tried until one is answered or `limit` has passed
// (connections refused while the listener is made anew fail at once): the status of the first
// answer, 0 when none came.
int call_until_answered(int port, const std::string& secret, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    if (auto r = c.Post("/__shell/invoke", {{"X-Shell-Secret", secret}}, json{{"cmd", "get_auth"}}.dump(), "application/json"))
      return r->status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// A failed accept is a pause, never the end of the host: after the failures (the system out of
// room for connections, or a listening socket gone and made anew) the calls are answered on the
// same port, and the log says what happened, once per run of failures.
TEST(PageHostDoor, FailedAcceptsArePausesAndTheListenerComesBackOnItsPort) {
  struct Case {
    const char* why;
    shell::AcceptFault fault;
    int times;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"one shortage", shell::AcceptFault::Temporary, 1, {"页面服务接受连接失败", "页面服务恢复接受连接（此前连续失败 1 次）"}},
      {"a run of shortages", shell::AcceptFault::Temporary, 6, {"页面服务接受连接失败", "页面服务恢复接受连接（此前连续失败 6 次）"}},
      {"a listening socket gone", shell::AcceptFault::ListenerGone, 1, {"页面服务的监听已失效", "页面服务已在端口"}},
      {"a listening socket gone twice", shell::AcceptFault::ListenerGone, 2, {"页面服务的监听已失效", "页面服务已在端口"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto faults = std::make_shared<std::atomic<int>>(c.times);
    shell::PageHostOptions options;
    options.accept_fault = [faults, fault = c.fault] { return faults->fetch_sub(1) > 0 ? fault : shell::AcceptFault::None; };
    ::testing::internal::CaptureStderr();
    LimitedHost limited(options);
    ASSERT_TRUE(limited.started);
    const int port = limited.host.port();
    const int status = call_until_answered(port, limited.secret);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 200) << log;
    EXPECT_LE(faults->load(), 0) << "every fault was met";
    EXPECT_EQ(limited.host.port(), port);
    for (const char* line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("页面服务接受连接失败"), log.rfind("页面服务接受连接失败")) << "one line per run of failures\n" << log;
  }
}

// Silent connections cost the door a place each, within a bound: past it the ones waiting longest
// are cut, long before their head's deadline, and a page's call is answered all the while.
TEST(PageHostDoor, SilentConnectionsBeyondTheBoundPushOutTheOldest) {
  shell::PageHostOptions options;
  options.head_deadline = std::chrono::minutes(5);  // so only the bound can cut them
  LimitedHost limited(options);
  ASSERT_TRUE(limited.started);
  constexpr int kSilent = 300;  // the door keeps 256
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int i = 0; i < kSilent; ++i) {
    silent.push_back(std::make_unique<RawConnection>(limited.host.port()));
    ASSERT_TRUE(silent.back()->connected());
  }
  EXPECT_EQ(call_until_answered(limited.host.port(), limited.secret, std::chrono::seconds(10)), 200);
  EXPECT_EQ(silent.front()->answer(std::chrono::seconds(20)), "") << "the oldest was cut";
  EXPECT_TRUE(silent.back()->open_and_silent()) << "the newest still waits for its head";
  EXPECT_EQ(limited.calls, 1);
}

// A caller that sends a body above the limit gets the refusal it can show, not a cut connection:
// the host reads what the caller still sends for a moment before it closes.
TEST(PageHostLimits, ACallerStillSendingABodyTooLargeReadsTheRefusal) {
  shell::PageHostOptions options;
  options.call_body_limit = 1000;
  LimitedHost limited(options);
  ASSERT_TRUE(limited.started);
  const std::string head = "POST /__shell/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(limited.host.port()) +
                           "\r\nX-Shell-Secret: " + limited.secret + "\r\nContent-Type: text/plain;charset=UTF-8\r\n" +
                           "X-Shell-Command: storage_save\r\nX-Shell-Text: contents\r\n";
  const std::string body(8 * 1024 * 1024, 'x');  // far more than the socket buffers hold
  std::string chunked;
  for (size_t at = 0; at < body.size(); at += 65536) chunked += "10000\r\n" + body.substr(at, 65536) + "\r\n";
  chunked += "0\r\n\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"a length above the limit", head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body},
      {"a chunked body that outgrows it", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked},
  };
  for (const auto& [why, request] : cases) {
    SCOPED_TRACE(why);
    RawConnection conn(limited.host.port());
    ASSERT_TRUE(conn.connected());
    EXPECT_TRUE(conn.send(request)) << "the host cut the connection while the body came";
    const std::string answer = conn.answer();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 ")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("请求内容过大"), std::string::npos);
  }
  EXPECT_EQ(limited.calls, 0);
}

TEST_F(HostFixture, ClosedWindowLosesItsSecret) {
  const std::string old = secret_of(login_url);
  host.close_window("login");
  auto r = invoke(old, {{"cmd", "app_version"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  const std::string fresh = secret_of(host.open_window("login", "login.html"));
  EXPECT_NE(fresh, old);
  auto again = invoke(fresh, {{"cmd", "app_version"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

TEST_F(HostFixture, EventsArriveInOrder) {
  std::string received;
  std::atomic<bool> connected{false};
  std::thread reader([&] {
    auto c = client();
    c.Get(("/__shell/events?s=" + secret_of(float_url)).c_str(), [&](const char* data, size_t n) {
      connected = true;
      received.append(data, n);
      return received.find("\"n\":3") == std::string::npos;
    });
  });
  // The stream writes a keep-alive only after a while: emit until the reader is attached.
  for (int i = 0; i < 200 && !connected; ++i) {
    host.emit("warmup", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  host.emit("refresh", nullptr);
  host.emit("auth-changed", {{"loggedIn", true}});
  host.emit("focusSearch", {{"n", 3}});
  reader.join();
  const auto a = received.find(R"({"event":"refresh","payload":null})");
  const auto b = received.find(R"({"event":"auth-changed","payload":{"loggedIn":true}})");
  const auto c = received.find(R"({"event":"focusSearch","payload":{"n":3}})");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);

  auto refused = client().Get("/__shell/events?s=nope");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
}

// One page's event stream, read on a thread of its own until `until` has arrived.
struct StreamReader {
  std::mutex lock;
  std::string received;
  std::atomic<bool> connected{false};
  std::thread thread;

  StreamReader(int port, const std::string& secret, std::string until) {
    thread = std::thread([this, port, secret, until] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(30, 0);
      c.Get(("/__shell/events?s=" + secret).c_str(), [&](const char* data, size_t n) {
        connected = true;
        std::lock_guard g(lock);
        received.append(data, n);
        return received.find(until) == std::string::npos;
      });
    });
  }
  ~StreamReader() {
    if (thread.joinable()) thread.join();
  }
  bool saw(const std::string& text) {
    std::lock_guard g(lock);
    return received.find(text) != std::string::npos;
  }
};

TEST_F(HostFixture, AnswersABurstOfCallsWhileStreamsAreOpen) {
  // More open streams than the host has workers.
  std::list<StreamReader> streams;
  for (int i = 0; i < 12; ++i) streams.emplace_back(host.port(), secret_of(i % 2 ? float_url : login_url), "\"done\"");
  for (int i = 0; i < 500; ++i) {
    if (std::all_of(streams.begin(), streams.end(), [](StreamReader& s) { return s.connected.load(); })) break;
    host.emit("warmup", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Every call on a connection of its own that the caller keeps open after the answer, as a
  // browser keeps its connections.
  constexpr int kCalls = 200;
  const std::string secret = secret_of(float_url);
  std::vector<int> status(kCalls, 0);
  std::vector<json> answer(kCalls);
  std::latch all_answered(kCalls);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", host.port());
      c.set_keep_alive(true);
      c.set_read_timeout(20, 0);
      auto r = c.Post("/__shell/invoke", {{"X-Shell-Secret", secret}},
                      json{{"cmd", "paste_to_wechat"}, {"args", {{"n", i}}}}.dump(), "application/json");
      if (r) {
        status[i] = r->status;
        answer[i] = json::parse(r->body, nullptr, false);
      }
      all_answered.arrive_and_wait();
    });
  }
  for (auto& t : callers) t.join();
  int answered = 0;
  for (int i = 0; i < kCalls; ++i) {
    if (status[i] == 200 && answer[i] == json{{"ok", true}, {"value", {{"echo", {{"n", i}}}}}}) ++answered;
  }
  EXPECT_EQ(answered, kCalls) << "each call answered, with its own answer";

  host.emit("done", nullptr);
  for (auto& s : streams) {
    s.thread.join();
    EXPECT_TRUE(s.saw(R"({"event":"done","payload":null})")) << "the streams stayed open through the burst";
  }
  streams.clear();
}

TEST(HostWorkers, LongJobsTakeThreadsOfTheirOwn) {
  auto wait_until = [](auto done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  shell::HostWorkers workers(2, std::chrono::minutes(1));
  shell::HostWorkers::hand_over();  // outside a job: nothing happens
  EXPECT_EQ(workers.threads(), 0u) << "workers start with the first jobs";

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> long_jobs{0}, short_jobs{0};
  for (int i = 0; i < 5; ++i) {
    workers.enqueue([&, released] {
      shell::HostWorkers::hand_over();
      shell::HostWorkers::hand_over();  // a second call changes nothing
      ++long_jobs;
      released.wait();
    });
  }
  for (int i = 0; i < 20; ++i) workers.enqueue([&] { ++short_jobs; });
  EXPECT_TRUE(wait_until([&] { return short_jobs == 20 && long_jobs == 5; })) << "queued jobs ran past the long ones";
  EXPECT_GE(workers.threads(), 6u) << "one thread per long job and a worker";
  EXPECT_LE(workers.threads(), 7u) << "one thread per long job and at most two workers";

  release.set_value();
  EXPECT_TRUE(wait_until([&] { return workers.threads() <= 2u; })) << "a long job's thread ends with it";

  // Jobs still queued at shutdown run before it returns: each holds a connection to close.
  std::promise<void> hold;
  std::shared_future<void> held = hold.get_future().share();
  for (int i = 0; i < 2; ++i) workers.enqueue([held] { held.wait(); });
  for (int i = 0; i < 10; ++i) workers.enqueue([&] { ++short_jobs; });
  std::thread stopper([&] { workers.shutdown(); });
  hold.set_value();
  stopper.join();
  EXPECT_EQ(short_jobs, 30);
  EXPECT_EQ(workers.threads(), 0u);
}

TEST(HostWorkers, StartAsJobsArriveUpToTheirNumberAndEndWhenIdle) {
  auto wait_until = [](auto done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  shell::HostWorkers workers(3, std::chrono::milliseconds(50));
  for (int round = 0; round < 2; ++round) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0}, ran{0};
    for (int i = 0; i < 5; ++i) {
      workers.enqueue([&, released] {
        ++started;
        released.wait();
        ++ran;
      });
    }
    EXPECT_TRUE(wait_until([&] { return started == 3; })) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // longer than the idle limit
    EXPECT_EQ(started, 3) << "round " << round << ": no more workers than allowed";
    EXPECT_EQ(workers.threads(), 3u) << "round " << round << ": busy workers never end as idle";
    release.set_value();
    EXPECT_TRUE(wait_until([&] { return ran == 5; })) << "round " << round << ": the queued jobs ran";
    // Idle past the limit, every worker ends; the next round's jobs start new ones.
    EXPECT_TRUE(wait_until([&] { return workers.threads() == 0u; })) << "round " << round;
  }
}

TEST(HostWorkers, AFullQueueRefusesTheNextJobAndTakesJobsAgainOnceItEmpties) {
  shell::HostWorkers workers(1, std::chrono::minutes(1), 2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  ASSERT_TRUE(workers.enqueue([&, released] {
    started = true;
    released.wait();
  }));
  for (int i = 0; i < 500 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(started);
  EXPECT_TRUE(workers.enqueue([&] { ++ran; }));
  EXPECT_TRUE(workers.enqueue([&] { ++ran; }));
  EXPECT_FALSE(workers.enqueue([&] { ran += 100; })) << "a third job waiting is one too many";
  release.set_value();
  for (int i = 0; i < 500 && ran < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(workers.enqueue([&] { ++ran; }));
  workers.shutdown();
  EXPECT_EQ(ran, 3) << "the refused job never ran";
}

// Hosts that end soon after their start (a test's application, a failed start-up): every stop
// must end its host, however early it comes, and a stopped host takes no calls.
TEST(PageHostLife, AStopEndsTheHostEvenRightAfterItsStart) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto host = std::make_shared<shell::PageHost>();
    std::string error;
    shell::PageHostOptions any_port;
    any_port.port = 0;
    ASSERT_TRUE(host->start(kAssets, [](const std::string&, const std::string&, const json&) {
      return shell::PageInvokeResult{};
    }, error, any_port)) << error;
    const int port = host->port();
    if (round % 3 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // On a thread of its own, so a stop that never returns fails the test instead of hanging it.
    auto stopped = std::make_shared<std::promise<void>>();
    auto done = stopped->get_future();
    std::thread([host, stopped] {
      host->stop();
      stopped->set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the host never stopped";

    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(1, 0);
    EXPECT_FALSE(c.Get("/login.html")) << "a stopped host still answers";
  }
}

// The policy the page tests serve ui/ with, from the contract both sides read.
std::string contract_policy(const std::string& nonce, const std::string& cloud) {
  std::string path = VEL_CONTRACT_PATH;
#ifdef _WIN32
  path = "Z:" + path;
#endif
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string policy = json::parse(text.str())["contentSecurityPolicy"].get<std::string>();
  policy.replace(policy.find("{nonce}"), 7, nonce);
  policy.replace(policy.find("{cloud}"), 7, cloud.empty() ? "" : " " + cloud);
  return policy;
}

TEST_F(HostFixture, HtmlAnswersCarryThePolicy) {
  auto c = client();
  auto page = c.Get(path_of(float_url));
  ASSERT_TRUE(page);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page->body, m, std::regex("<script nonce=\"([0-9a-f]{32})\">")));
  const std::string nonce = m[1];
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), contract_policy(nonce, "http://127.0.0.1:18650"));

  auto again = c.Get(path_of(float_url));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body.find(nonce), std::string::npos) << "a fresh nonce per answer";

  auto bare = c.Get("/login.html");
  ASSERT_TRUE(bare);
  EXPECT_NE(bare->get_header_value("Content-Security-Policy"), "");
  auto icon = c.Get("/app-icon.png");
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->has_header("Content-Security-Policy"));

  // An origin that would smuggle in another directive is left out.
  const std::vector<std::string> odd = {"http://a.example", "http://b.example; script-src *", ""};
  EXPECT_EQ(shell::page_policy("n", odd), contract_policy("n", "http://a.example"));
  EXPECT_EQ(shell::page_policy("n", {}), contract_policy("n", ""));
}

TEST_F(HostFixture, AGoneWindowsStreamEndsWithTheClosingNotice) {
  std::string received;
  std::atomic<bool> connected{false};
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    auto c = client();
    c.set_read_timeout(10, 0);
    c.Get(("/__shell/events?s=" + secret_of(login_url)).c_str(), [&](const char* data, size_t n) {
      connected = true;
      received.append(data, n);
      return true;
    });
    ended = true;
  });
  for (int i = 0; i < 200 && !connected; ++i) {
    host.emit("warmup", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  host.emit("refresh", nullptr);
  host.close_window("login");
  reader.join();
  EXPECT_TRUE(ended);
  const auto event = received.find(R"({"event":"refresh","payload":null})");
  const auto notice = received.rfind("data: " + std::string(shell::kClosingNotice) + "\n\n");
  ASSERT_NE(event, std::string::npos) << received;
  ASSERT_NE(notice, std::string::npos) << received;
  EXPECT_LT(event, notice) << "what was queued comes first";
  EXPECT_TRUE(received.ends_with("data: " + std::string(shell::kClosingNotice) + "\n\n")) << "nothing after it";
}

TEST(PagePort, FixedPortWithAFallbackThatSaysSo) {
  const auto answer = [](const std::string&, const std::string&, const json&) { return shell::PageInvokeResult{}; };
  std::string error;
  shell::PageHost first;
  shell::PageHostOptions any;
  any.port = 0;
  ASSERT_TRUE(first.start(kAssets, answer, error, any)) << error;
  const int taken = first.port();

  // A free port is used as it is.
  shell::PageHost probe;
  ASSERT_TRUE(probe.start(kAssets, answer, error, any)) << error;
  const int free_port = probe.port();
  probe.stop();
  shell::PageHost fixed;
  shell::PageHostOptions wanted;
  wanted.port = free_port;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(fixed.start(kAssets, answer, error, wanted)) << error;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fixed.port(), free_port);

  // A taken one: another port and the line that explains the empty page storage.
  shell::PageHost second;
  wanted.port = taken;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(second.start(kAssets, answer, error, wanted)) << error;
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(second.port(), taken);
  EXPECT_EQ(log, "[shell] 页面端口 " + std::to_string(taken) + " 不可用，改用 " + std::to_string(second.port()) +
                     "：页面存储从空开始\n");
  httplib::Client c("127.0.0.1", taken);
  auto r = c.Get("/login.html");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << "the first host keeps its port to itself";
}

TEST(PagePort, SettingFromTheEnvironment) {
  const std::pair<std::optional<std::string_view>, int> cases[] = {
      {std::nullopt, 18660}, {"", 18660}, {"0", 0}, {"18670", 18670}, {"65535", 65535}, {"65536", 18660},
      {"-1", 18660}, {" 80", 18660}, {"80 ", 18660}, {"8o", 18660}, {"000080", 18660}, {"0x50", 18660},
  };
  for (const auto& [value, port] : cases) EXPECT_EQ(shell::page_port_from(value), port) << value.value_or("(unset)");
}

TEST(PageInjection, PlacesTheScriptFirst) {
  struct Case { const char* html; const char* expect_prefix; };
  const Case cases[] = {
      {"<html><head><title>x</title></head></html>", "<html><head><meta"},
      {"<!DOCTYPE html><HEAD lang=zh>t", "<!DOCTYPE html><HEAD lang=zh><meta"},
      {"<!doctype html><body>b</body>", "<!doctype html><meta"},
      {"plain", "<meta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const std::string out = shell::inject_into_html(c.html, "S()");
    EXPECT_TRUE(out.starts_with(c.expect_prefix)) << out;
    EXPECT_NE(out.find("<script>S()</script>"), std::string::npos);
    EXPECT_NE(shell::inject_into_html(c.html, "S()", "abc").find("<script nonce=\"abc\">S()</script>"), std::string::npos);
  }
}

}  // namespace
