// The session on real Win32 without a server: the token sealed for this Windows user, a log-in
// kept in memory and in the session file, what log-out and a forced re-login delete, and a
// hand-over that cannot start.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/screen_switch.h"
#include "app/states.h"
#include "session/auth_file.h"
#include "common/base64.h"
#include "common/thread.h"
#include "session/token_seal.h"
#include "wine/session_app.h"
#include "docking/panel_flags.h"
#include "app/saved_session.h"

namespace {

using nlohmann::json;
using testing_support::read_file;
using testing_support::SessionApp;
using testing_support::write_file;

TEST(TokenSeal, SealedTokenUnsealsForThisUserOnly) {
  // The tail "tok-42" is what the search below looks for in the sealed text; recovering the token
  // then shows that it was sealed and not dropped.
  const std::string token = "eyJhbGciOi.tok-42";
  const auto sealed = session::seal_token(token);
  ASSERT_TRUE(sealed.text) << sealed.error;
  EXPECT_EQ(sealed.text->find("tok-42"), std::string::npos);
  EXPECT_EQ(app::recover_saved_token(*sealed.text), token);

  // Bytes that the service did not protect are a plain token from an old file.
  const std::string forged = vel::base64_encode("not protected bytes");
  EXPECT_EQ(app::recover_saved_token(forged), forged);
  // The fallback keeps the spaces too: an old plain token comes back untouched.
  EXPECT_EQ(app::recover_saved_token("  plain token "), "  plain token ");
}

TEST(SessionCommands, LoginIsKeptInMemoryAndInTheSealedFile) {
  SessionApp s;
  const std::string user = R"({"name":"小李","account_code":"1001"})";

  // A token of white space only is refused before anything changes, so neither memory nor disk
  // holds a session afterwards. The next call shows that the blank test does not trim: " tok-1 "
  // is kept with its spaces.
  auto blank = s.call("login_success", {{"token", " \t "}, {"user", user}}, "login");
  EXPECT_FALSE(blank.resolved);
  EXPECT_EQ(blank.value, "token 为空");
  EXPECT_FALSE(s.auth().has_token());
  EXPECT_FALSE(std::filesystem::exists(s.auth_file()));

  auto ok = s.call("login_success", {{"token", " tok-1 "}, {"user", user}}, "login");
  ASSERT_TRUE(ok.resolved) << ok.value;
  EXPECT_EQ(ok.value, nullptr);
  EXPECT_EQ(s.auth().token(), " tok-1 ");
  EXPECT_EQ(s.auth().user(), user);

  const std::string text = read_file(s.auth_file());
  const json doc = json::parse(text);
  ASSERT_TRUE(doc.is_object());
  EXPECT_EQ(text.find("tok-1"), std::string::npos) << "no plain token on disk: " << text;
  EXPECT_TRUE(text.starts_with(R"({"token":")")) << text;
  EXPECT_EQ(doc.size(), 2u);
  // The user is stored as the string the page sent, JSON text inside a JSON string, and not parsed
  // into an object.
  EXPECT_EQ(doc["user"], user);
  EXPECT_EQ(app::recover_saved_token(doc["token"].get<std::string>()), " tok-1 ");
  EXPECT_FALSE(std::filesystem::exists(s.file("auth.json.tmp")));

  // Called with a member it does not know, which is ignored and does not fail the call.
  auto auth = s.call("get_auth", {{"unrelated", 1}});
  ASSERT_TRUE(auth.resolved);
  EXPECT_EQ(auth.value, (json{{"loggedIn", true}, {"token", " tok-1 "}, {"user", user}}));

  // A second log-in replaces the first, on disk too.
  ASSERT_TRUE(s.call("login_success", {{"token", "tok-2"}, {"user", "{}"}}, "login").resolved);
  // Read back from disk, because the token in memory would look right even if the second save had
  // not replaced the file.
  EXPECT_EQ(app::recover_saved_token(json::parse(read_file(s.auth_file()))["token"].get<std::string>()), "tok-2");
}

TEST(SessionCommands, AFailedSaveKeepsTheSessionInMemoryAndThePreviousFileWhole) {
  // A folder where a file must go makes that step fail: the temporary file, or the rename.
  struct Case { const char* name; const char* blocked; bool previous_file; };
  // The first case blocks the temporary name, so an earlier log-in can leave a real auth.json to
  // protect. The second puts the folder at auth.json itself, so no earlier log-in may have made a
  // file of that name.
  const Case cases[] = {{"temporary file cannot be written", "auth.json.tmp", true},
                        {"file cannot be replaced", "auth.json", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionApp s;
    std::string previous;
    if (c.previous_file) {
      ASSERT_TRUE(s.call("login_success", {{"token", "tok-old"}, {"user", "{}"}}, "login").resolved);
      previous = read_file(s.auth_file());
    }
    // Comes after the first log-in: made earlier, the folder would already make that one fail.
    std::filesystem::create_directory(s.file(c.blocked));
    auto r = s.call("login_success", {{"token", "tok-3"}, {"user", R"({"name":"C"})"}}, "login");
    EXPECT_FALSE(r.resolved);
    const std::string error = r.value.get<std::string>();
    EXPECT_TRUE(error.starts_with("保存登录状态失败（")) << error;
    // The message carries the path of the file, which ends in auth.json, and then the reason. The
    // path names the final file even when the temporary one was the step that failed.
    EXPECT_NE(error.find("auth.json）: "), std::string::npos) << error;
    // The call is rejected, yet the new token counts: a failed save loses only the copy on disk,
    // so the user stays logged in while the program runs.
    EXPECT_EQ(s.auth().token(), "tok-3") << "the session stays in memory";
    EXPECT_EQ(s.auth().user(), R"({"name":"C"})");
    if (c.previous_file) EXPECT_EQ(read_file(s.auth_file()), previous) << "the previous file is left whole";
    // After a failed rename the temporary file must be gone as well. In the other case the
    // temporary name belongs to the test's own folder, so there is nothing to check.
    if (std::string(c.blocked) != "auth.json.tmp") EXPECT_FALSE(std::filesystem::exists(s.file("auth.json.tmp")));
  }
}

TEST(SessionCommands, LogoutAndForcedReloginDeleteTheSessionAndTheLocalLibrary) {
  struct Case { const char* name; const char* cmd; json args; std::optional<std::string> reason; };
  // `reason` is what the log-in window is to be told. A missing msg gives the default text, while
  // an empty one is passed on as empty; a plain log-out leaves no reason at all.
  const Case cases[] = {
      {"logout", "logout", json::object(), std::nullopt},
      {"force_relogin without msg", "force_relogin", json::object(), "登录已过期，请重新登录"},
      {"force_relogin with msg", "force_relogin", {{"msg", "该账号已在另一台设备登录，请重新登录"}},
       "该账号已在另一台设备登录，请重新登录"},
      {"force_relogin with empty msg", "force_relogin", {{"msg", ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionApp s;
    ASSERT_TRUE(s.call("login_success", {{"token", "tok"}, {"user", "{}"}}, "login").resolved);
    // Written after the log-in, so that its own save cannot disturb them. debug.log and notes.txt
    // are there to show that the deletion goes by name and does not empty the folder.
    for (const char* name : {"auth.json.tmp", "velmarinth-data.json", "velmarinth-data.json.bak",
                             "velmarinth-data.json.tmp", "debug.log", "notes.txt"})
      write_file(s.file(name), "x");
    // Both flags start as true, so the checks below can tell a reset from a flag that was never
    // touched.
    shell::state<docking::BallState>(s.app()).value.store(true);
    shell::state<docking::ManualShowState>(s.app()).value.store(true);

    auto r = s.call(c.cmd, c.args);
    ASSERT_TRUE(r.resolved);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(s.auth().token(), std::nullopt);
    EXPECT_EQ(s.auth().user(), std::nullopt);
    for (const char* gone : {"auth.json", "auth.json.tmp", "velmarinth-data.json", "velmarinth-data.json.bak",
                             "velmarinth-data.json.tmp"})
      EXPECT_FALSE(std::filesystem::exists(s.file(gone))) << gone;
    for (const char* kept : {"debug.log", "notes.txt"}) EXPECT_TRUE(std::filesystem::exists(s.file(kept))) << kept;

    // Log-out puts the panel away; a forced re-login leaves the flags to the log-in window.
    const bool logout = std::string(c.cmd) == "logout";
    EXPECT_EQ(shell::state<docking::BallState>(s.app()).value.load(), !logout);
    EXPECT_EQ(shell::state<docking::ManualShowState>(s.app()).value.load(), !logout);

    // Reading the reason also takes it away: the second call gives null. A reason that is an empty
    // string must still arrive as a string, which the comparison keeps apart from null.
    auto reason = s.call("login_boot_message", json::object(), "login");
    EXPECT_EQ(reason.value, c.reason ? json(*c.reason) : json(nullptr));
    EXPECT_EQ(s.call("login_boot_message", json::object(), "login").value, nullptr) << "shown once";
    EXPECT_EQ(s.call("get_auth").value, (json{{"loggedIn", false}, {"token", nullptr}, {"user", nullptr}}));
  }
}

TEST(SessionCommands, AHandOverThatCannotStartFailsTheCallNotTheProgram) {
  struct Case { const char* cmd; json args; const char* window; const char* text; bool logged_in_after; };
  const Case cases[] = {
      {"login_success", {{"token", "tok-9"}, {"user", "{}"}}, "login",
       "登录已保存，但无法切换到主界面（系统无法启动新线程），请重试", true},
      {"force_relogin", {{"msg", "过期"}}, "float", "登录已失效，但无法切换到登录界面（系统无法启动新线程）", false},
      {"logout", json::object(), "float", "已退出登录，但无法切换到登录界面（系统无法启动新线程）", false},
  };
  // One session runs through the cases in order: the log-in leaves a token, the forced re-login
  // removes it, and the log-out then runs without one and still reports its own text.
  SessionApp s;
  // A launcher that returns a text reports that the thread could not start, so each hand-over in
  // the loop fails at that step without the system being short of threads.
  const vel::ThreadLauncher previous = vel::set_thread_launcher(
      [](std::function<void()>&) -> std::optional<std::string> { return "no threads left"; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    const shell::PageReply r = s.call(c.cmd, c.args, c.window);
    EXPECT_FALSE(r.resolved);
    EXPECT_EQ(r.value, c.text);
    EXPECT_EQ(s.auth().has_token(), c.logged_in_after) << "the session change itself stands";
  }
  // The launcher is not tied to this test's session, so later tests would inherit the failing one.
  // The loop uses only EXPECT checks, so a failed one cannot leave the test before this line.
  vel::set_thread_launcher(previous);
}

TEST(SessionCommands, EveryChangeCallsAheadWhileTheOldSessionStillStands) {
  struct Case { const char* cmd; json args; const char* window; };
  const Case cases[] = {
      {"login_success", {{"token", "tok-2"}, {"user", "{}"}}, "login"},
      {"force_relogin", {{"msg", "过期"}}, "float"},
      {"logout", json::object(), "float"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    SessionApp s;
    ASSERT_TRUE(s.call("login_success", {{"token", "tok-1"}, {"user", "{}"}}, "login").resolved);
    // Filled at the moment of the call. Looking at the session after the command would show only
    // the new state and not whether the routine ran in time.
    std::vector<std::pair<std::optional<std::string>, bool>> seen;  // the token, the session file there
    session::SessionRoutines r;
    r.before_change = [&] { seen.push_back({s.auth().token(), std::filesystem::exists(s.auth_file())}); };
    // Set after the first log-in, which would otherwise add an entry of its own. The list must
    // hold exactly one, so a command that called twice would fail as well.
    session::set_session_routines(r);
    EXPECT_TRUE(s.call(c.cmd, c.args, c.window).resolved);
    // For the second log-in, seeing "tok-1" and not "tok-2" proves that the call comes before the
    // new token is stored; for the other two, the file still being there puts it ahead of the
    // deletion.
    EXPECT_EQ(seen, (std::vector<std::pair<std::optional<std::string>, bool>>{{"tok-1", true}}));
  }
}

TEST(SessionCommands, EndingASessionWithoutFilesStillSucceeds) {
  SessionApp s;
  EXPECT_TRUE(s.call("logout").resolved);
  // A msg of null is accepted, while the number in the next line is not: the argument may be null
  // or a string.
  EXPECT_TRUE(s.call("force_relogin", {{"msg", nullptr}}).resolved);
  EXPECT_FALSE(s.call("force_relogin", {{"msg", 5}}).resolved) << "an ill-typed msg is refused before the body";
}

}  // namespace
