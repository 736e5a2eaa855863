// The page host: pages served with the script interface, calls carried with the window known,
// and every request without the window's secret, with a foreign Host or Origin refused.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "shell/page_host.h"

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
    ASSERT_TRUE(host.start(kAssets, [this](const std::string& label, const std::string& cmd, const json& args) {
      std::lock_guard g(lock);
      calls.push_back({label, cmd, args});
      if (cmd == "fails") return shell::PageInvokeResult{false, json("写入剪贴板失败")};
      return shell::PageInvokeResult{true, json{{"echo", args}}};
    }, error)) << error;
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

// Hosts that end soon after their start (a test's application, a failed start-up): every stop
// must end its host, however early it comes, and a stopped host takes no calls.
TEST(PageHostLife, AStopEndsTheHostEvenRightAfterItsStart) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto host = std::make_shared<shell::PageHost>();
    std::string error;
    ASSERT_TRUE(host->start(kAssets, [](const std::string&, const std::string&, const json&) {
      return shell::PageInvokeResult{};
    }, error)) << error;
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
  }
}

}  // namespace
