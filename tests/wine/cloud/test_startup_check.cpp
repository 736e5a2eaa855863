// The start-up check of a saved session against the local cloud: what each answer does to the
// session, its file, the local library and the interface, and that a log-in or log-out made
// while the check waits is not undone by its late answer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <thread>

#include "app/screen_switch.h"
#include "app/states.h"
#include "session/boot_message.h"
#include "session/session.h"
#include "wine/cloud/cloud_client.h"
#include "wine/session_app.h"
#include "app/saved_session.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::Cloud;
using testing_support::read_file;
using testing_support::SessionApp;
using testing_support::write_file;

// These tests call `session::startup_verify` on a prepared session and check what it leaves in
// memory, in the auth file, in the log-in message and on screen. `recording` replaces the two
// screen changes with counters in `Screens`, so a test can tell which one ran, or that neither
// did. `StartupCheck::restore` sets up the saved session, and the cloud supplies the answer,
// either its own or an armed fault. The counters are atomic because one test runs the check on a
// second thread.
struct Screens {
  std::atomic<int> main_ui{0};
  std::atomic<int> logged_out{0};
};

// The routines hold `screens` by reference, so it must outlive the check. `limit` bounds the wait
// for an answer, and the zero pause keeps the tests from idling.
session::VerifyRoutines recording(Screens& screens, std::chrono::milliseconds limit = session::kSessionCheckLimit) {
  session::VerifyRoutines r;
  r.open_main_ui = [&screens](shell::App&) { ++screens.main_ui; };
  r.enter_logged_out_ui = [&screens](shell::App&) { ++screens.logged_out; };
  r.pause = 0ms;
  r.limit = limit;
  return r;
}

// Returns the token in readable form whether the file holds it sealed or plain. A file that is not
// a JSON object, or whose token is not a string, gives an empty string.
std::string saved_token(const SessionApp& s) {
  const json doc = json::parse(read_file(s.auth_file()), nullptr, false);
  if (!doc.is_object() || !doc["token"].is_string()) return {};
  return app::recover_saved_token(doc["token"].get<std::string>());
}

// The log-in message outlives a single `SessionApp`, so set-up takes and discards any left by an
// earlier test before a case looks for its own.
struct StartupCheck : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  void SetUp() override {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    (void)session::take_login_boot_message();
  }
  // The state set-up leaves behind with a saved session: the token restored, the file and the
  // local library on disk, no user yet.
  void restore(SessionApp& s, const std::string& token) {
    // The token is written plain, as an old file has it, so a test can see whether the check
    // sealed it.
    write_file(s.auth_file(), json({{"token", token}, {"user", ""}}).dump());
    write_file(s.data_file(), R"({"schema":3})");
    s.auth().set_token(token);
  }
};

TEST_F(StartupCheck, APassedCheckStoresTheUserAndSealsTheFile) {
  const auto login = cloud.login("13900000001");
  ASSERT_FALSE(login.token.empty());
  SessionApp s;
  restore(s, login.token);
  Screens screens;
  session::startup_verify(s.app(), recording(screens));

  EXPECT_TRUE(session::STARTUP_CHECK_DONE.load());
  EXPECT_EQ(s.auth().token(), login.token);
  ASSERT_TRUE(s.auth().user());
  EXPECT_EQ(json::parse(*s.auth().user()), login.user);
  const std::string text = read_file(s.auth_file());
  EXPECT_EQ(text.find(login.token), std::string::npos) << "the plain token was sealed: " << text;
  EXPECT_EQ(saved_token(s), login.token);
  EXPECT_EQ(json::parse(text)["user"], *s.auth().user());
  EXPECT_EQ(screens.main_ui, 1);
  EXPECT_EQ(screens.logged_out, 0);
  // A passed check must leave no reason behind for the log-in window.
  EXPECT_EQ(session::take_login_boot_message(), std::nullopt);
}

TEST_F(StartupCheck, EachAnswerEndsOrKeepsTheSession) {
  const std::string expired = "登录已过期，请重新登录";
  const std::string unrecognised = "服务器的应答无法识别（HTTP {}），请检查网络或服务器地址后重试。";
  // Only the start is fixed; cases using it set `prefix` because the detail after the bracket is
  // not compared.
  const std::string no_connection = "无法连接服务器（";
  struct Case {
    const char* name;
    json fault;            // armed for GET /auth/me; null: the server answers itself
    bool real_token;       // a token the server issued, else one it never did
    const char* mark;      // a session state set through the test channel
    bool ends;             // Invalid: the session is over
    std::string message;   // exact, or the start when `prefix`
    bool prefix = false;
    std::chrono::milliseconds limit = session::kSessionCheckLimit;
  };
  const Case cases[] = {
      {"unknown token (401)", nullptr, false, nullptr, true, expired},
      {"token to exchange (401 40102)", nullptr, true, "exchange", true, expired},
      {"displaced (401 40101)", nullptr, true, "displaced", true, expired},
      {"403", {{"status", 403}}, true, nullptr, true, expired},
      {"refused in the envelope", {{"json", {{"code", 40300}, {"message", "账号已停用"}}}}, true, nullptr, true,
       "账号已停用"},
      {"server failing (503)", {{"status", 503}, {"json", {{"code", 1}, {"message", "维护中"}}}}, true, nullptr,
       false, "服务器异常（503）：维护中"},
      {"bad gateway page (502)", {{"status", 502}, {"body", "<html>bad gateway</html>"}}, true, nullptr, false,
       "服务器异常（502）：登录状态无效"},
      {"portal page (200)", {{"body", "<html>log in to the Wi-Fi</html>"}}, true, nullptr, false,
       fmt::format(fmt::runtime(unrecognised), 200)},
      {"page of a wrong address (404)", {{"status", 404}, {"body", "<html>not found</html>"}}, false, nullptr, false,
       fmt::format(fmt::runtime(unrecognised), 404)},
      {"connection dropped", {{"drop", true}}, true, nullptr, false, no_connection, true},
      {"no answer within the limit", {{"hold", true}}, true, nullptr, false, no_connection, true, 500ms},
  };
  // Raised before each use, so the first real token belongs to 13900010101 and no two cases share
  // an account.
  int phone = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.call("DELETE", "/__test/faults");
    std::string token = "never-issued-token";
    if (c.real_token) token = cloud.login("139000" + std::to_string(10000 + ++phone)).token;
    if (c.mark) cloud.mark_session(token, c.mark);
    if (!c.fault.is_null()) {
      json spec = c.fault;
      spec["path"] = "/auth/me";
      cloud.fault(spec);
    }
    SessionApp s;
    restore(s, token);
    Screens screens;
    const auto started = std::chrono::steady_clock::now();
    session::startup_verify(s.app(), recording(screens, c.limit));
    // Two seconds are allowed on top of the limit. The held request has a limit of 500 ms, so its
    // check must end in under 2.5 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.limit + 2s);

    EXPECT_TRUE(session::STARTUP_CHECK_DONE.load());
    // Taking the message also clears it, which is why the second call below must come back empty.
    const auto reason = session::take_login_boot_message();
    ASSERT_TRUE(reason);
    if (c.prefix) {
      EXPECT_TRUE(reason->starts_with(c.message)) << *reason;
    } else {
      EXPECT_EQ(*reason, c.message);
    }
    EXPECT_EQ(session::take_login_boot_message(), std::nullopt) << "the reason is shown once";
    EXPECT_EQ(screens.logged_out, 1);
    EXPECT_EQ(screens.main_ui, 0);
    EXPECT_EQ(s.auth().user(), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(s.data_file())) << "the local library stays in either case";
    if (c.ends) {
      EXPECT_EQ(s.auth().token(), std::nullopt);
      EXPECT_FALSE(std::filesystem::exists(s.auth_file()));
    } else {
      // When the server could not give a verdict, the token stays both in memory and on disk, so
      // the next start can try again.
      EXPECT_EQ(s.auth().token(), token);
      EXPECT_EQ(saved_token(s), token) << "the saved log-in is kept for the next start";
    }
  }
}

TEST_F(StartupCheck, ALateAnswerLeavesASessionChangedMeanwhileAlone) {
  // `old_token_valid` decides the late answer: a token the server issued passes, and
  // `expired-token` is rejected. Each case pairs that answer with the change it would undo: a
  // rejection could wipe the new log-in, and a pass could bring back the logged-out session.
  struct Case { const char* name; bool old_token_valid; bool log_in_meanwhile; };
  const Case cases[] = {
      {"a new log-in survives a late rejection", false, true},
      {"a log-out is not undone by a late pass", true, false},
  };
  int phone = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.call("DELETE", "/__test/faults");
    cloud.call("DELETE", "/__test/requests");
    const std::string old_token =
        c.old_token_valid ? cloud.login("139000" + std::to_string(10000 + ++phone)).token : "expired-token";
    // Armed before the check starts, so its request is caught and stays unanswered until
    // `release`.
    const long long held = cloud.hold({{"path", "/auth/me"}, {"times", 1}});
    SessionApp s;
    restore(s, old_token);
    Screens screens;
    std::thread check([&] { session::startup_verify(s.app(), recording(screens)); });
    // Waits until the server holds the request, so the check has already sent the old token when
    // the session changes. The outcome is only stored here: a failing ASSERT would return while
    // `check` is still joinable, and destroying such a thread ends the process.
    const bool in_flight = cloud.wait_held(held);
    const bool changed = c.log_in_meanwhile
                             ? s.call("login_success", {{"token", "new-token"}, {"user", R"({"name":"B"})"}}, "login").resolved
                             : s.call("logout").resolved;
    // Released only after the log-in or log-out has finished, which makes the answer late. The
    // join then guarantees that the check is done with the session before anything is read.
    cloud.release(held);
    check.join();
    ASSERT_TRUE(in_flight) << "the check's request never reached the server";
    ASSERT_TRUE(changed);

    EXPECT_TRUE(session::STARTUP_CHECK_DONE.load());
    // The check must touch neither screen, since the log-in or log-out has already decided what
    // the user sees.
    EXPECT_EQ(screens.main_ui, 0);
    EXPECT_EQ(screens.logged_out, 0);
    EXPECT_EQ(session::take_login_boot_message(), std::nullopt);
    if (c.log_in_meanwhile) {
      EXPECT_EQ(s.auth().token(), "new-token");
      EXPECT_EQ(s.auth().user(), R"({"name":"B"})");
      // The file is checked as well as memory, because a late rejection could delete the new
      // log-in from disk alone.
      EXPECT_EQ(saved_token(s), "new-token");
    } else {
      EXPECT_EQ(s.auth().token(), std::nullopt);
      EXPECT_EQ(s.auth().user(), std::nullopt);
      EXPECT_FALSE(std::filesystem::exists(s.auth_file()));
    }
  }
}

}  // namespace
