// The log-in window's life on real Win32: its build with the error box when that fails, one
// rebuild at a time, the hand-over to the panel after a log-in with the event to its page, the
// hide and the delayed destruction (kept when shown again, its failure explained), and the
// delayed switches back to the log-in window when a session ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "webui/web_windows.h"
#include "webui/login_window.h"
#include "wine/capture.h"
#include "wine/page_channel.h"
#include "wine/panel_fixture.h"
#include "docking/panel_flags.h"
#include "app/screen_switch.h"

namespace {

using namespace std::chrono_literals;
using testing_support::StderrCapture;

// All tests drive one shared World, so it is reset both before and after each test: a login window
// left behind would make the next build under the same label fail. Work that the program starts in
// the background waits in w.threads until a test calls run_all, which lets a test look at the
// state before and after it.
class LoginWindow : public ::testing::Test {
 protected:
  void SetUp() override { w.reset(); }
  void TearDown() override { w.reset(); }
  bool login_exists() { return shell::window_exists(*w.app, "login"); }
  // A missing window also reads as not visible. A false result therefore cannot tell hidden from
  // destroyed, and tests that care check login_exists as well.
  bool login_visible() { return shell::window_visible(*w.app, "login").value_or(false); }
  panel_test::World& w = panel_test::world();
};

TEST_F(LoginWindow, RebuildShowsItInFront) {
  StderrCapture err;
  webui::rebuild_login_window(*w.app);
  ASSERT_TRUE(login_exists());
  EXPECT_TRUE(login_visible());
  HWND hwnd = static_cast<HWND>(shell::window_native_handle(*w.app, "login"));
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
      << "brought forward, then left without the always-on-top it was built with";
  RECT client{};
  GetClientRect(hwnd, &client);
  // The size is checked on the client area, so borders and caption do not count towards 360 x 480.
  EXPECT_EQ(client.right, 360);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_NE(err.text().find("登录窗已显示（IsWindowVisible=true）"), std::string::npos) << err.text();
  EXPECT_NE(err.text().find("[auth] 登录窗已重建并显示"), std::string::npos);
}

TEST_F(LoginWindow, AFailedBuildIsReportedInAnErrorBox) {
  StderrCapture err;
  // A second window of the same label cannot be built: the shell's error stands in for a web
  // view that cannot be created.
  ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
  // The error box blocks its caller until it is answered. The rebuild gets a thread of its own so
  // that this one can find the box and press its button.
  std::thread rebuild([&] { webui::rebuild_login_window(*w.app); });
  HWND box = nullptr;
  ASSERT_TRUE(testing_support::wait_until([&] {
    // #32770 is the window class of standard Win32 dialogs, message boxes included; the title
    // picks out the right one.
    box = FindWindowW(L"#32770", L"Tessavine - 打不开登录界面");
    return box != nullptr;
  }, 10s));
  wchar_t text[512] = {};
  // The callback must be a plain function pointer, so the lambda captures nothing and receives the
  // output buffer through LPARAM. Both buffers hold 512 characters, so the copy fits. Returning
  // TRUE keeps the enumeration going past children without the message.
  EnumChildWindows(box, [](HWND child, LPARAM p) -> BOOL {
    wchar_t buf[512] = {};
    GetWindowTextW(child, buf, 512);
    if (wcsstr(buf, L"登录窗口创建失败：")) wcscpy(reinterpret_cast<wchar_t*>(p), buf);
    return TRUE;
  }, reinterpret_cast<LPARAM>(text));
  EXPECT_NE(wcsstr(text, L"请重新安装程序，或联系客服。"), nullptr);
  // Posting IDOK does what a click on OK would do, and ends the modal loop that holds the rebuild
  // thread.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  rebuild.join();
  EXPECT_NE(err.text().find("[auth] 重建登录窗失败: "), std::string::npos) << err.text();
}

TEST_F(LoginWindow, ALogInShowsThePanelAndRetiresTheLogInWindow) {
  StderrCapture err;
  w.prewarm();
  ASSERT_TRUE(w.float_exists());
  ASSERT_FALSE(w.float_visible());
  ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
  shell::show_window(*w.app, "login");
  const auto start = w.time.elapsed();

  app::on_login_success(*w.app);
  // The 120 ms pass inside the call itself, before any queued work runs.
  EXPECT_EQ(w.time.elapsed() - start, 120ms);
  EXPECT_TRUE(w.float_visible());
  EXPECT_NE(err.text().find("[auth] 主窗已显示"), std::string::npos) << err.text();
  EXPECT_TRUE(login_exists()) << "hidden at once, destroyed later";
  EXPECT_FALSE(login_visible());
  EXPECT_FALSE(w.state<docking::BallState>().value) << "no shared flag changes";
  EXPECT_FALSE(w.state<docking::ManualShowState>().value);

  // One job was queued, the delayed destruction. It adds 800 ms to the 120 already spent, giving
  // 920.
  EXPECT_EQ(w.threads.run_all(), 1);
  EXPECT_EQ(w.time.elapsed() - start, 920ms);
  EXPECT_FALSE(login_exists());
  EXPECT_NE(err.text().find("[auth] 登录窗已销毁（释放渲染进程）"), std::string::npos);
}

TEST_F(LoginWindow, ALogInTellsThePanelsPage) {
  w.prewarm();
  ASSERT_TRUE(w.float_exists());
  // The stream is attached before the log-in, since the event is sent during it.
  testing_support::EventStream events(*w.app, "float");
  ASSERT_TRUE(events.attached());

  app::on_login_success(*w.app);
  EXPECT_TRUE(events.wait_for(R"({"event":"auth-changed","payload":{"loggedIn":true}})")) << events.text();
}

TEST_F(LoginWindow, ALogInWindowShownAgainIsNotDestroyed) {
  struct Case { const char* name; void (*show_again)(panel_test::World&); };
  const Case cases[] = {
      // A session refused right after the log-in brings the log-in window back this way.
      {"by the log-in switch", [](panel_test::World& w) { app::show_login_window(*w.app); }},
      {"by the shell", [](panel_test::World& w) { shell::show_window(*w.app, "login"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture err;
    ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
    shell::show_window(*w.app, "login");
    webui::retire_login_window(*w.app, true);
    ASSERT_FALSE(login_visible());
    c.show_again(w);
    ASSERT_TRUE(login_visible());
    // The destruction job did run, so the window survives because the job left it alone and not
    // because nothing was scheduled.
    EXPECT_EQ(w.threads.run_all(), 1);
    EXPECT_TRUE(login_exists());
    EXPECT_TRUE(login_visible());
    EXPECT_EQ(err.text().find("[auth] 登录窗已销毁"), std::string::npos) << err.text();
    // The label must be free again before the next case builds its window.
    w.reset();
  }
}

TEST_F(LoginWindow, ADestroyThatFailsSaysWhy) {
  StderrCapture err;
  ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
  webui::retire_login_window(*w.app, true);
  std::string why;
  {
    testing_support::DestroyRefused refused(*w.app);
    // A direct destroy under the same refusal yields the error text that the delayed one is
    // expected to log.
    why = shell::destroy_window(*w.app, "login").error.value_or("");
    ASSERT_FALSE(why.empty());
    // The queued destruction has to run while the refusal is still in force, hence inside this
    // scope.
    w.threads.run_all();
  }
  EXPECT_TRUE(login_exists()) << "kept, hidden";
  // The closing newline pins the reason to the end of the log line.
  EXPECT_NE(err.text().find("[auth] 销毁登录窗失败（保留隐藏状态）: " + why + "\n"), std::string::npos) << err.text();
}

TEST_F(LoginWindow, OverlappingRequestsBuildOneWindow) {
  StderrCapture err;
  app::show_login_window(*w.app);
  app::show_login_window(*w.app);  // before the first rebuild has run
  ASSERT_EQ(w.threads.size(), 1u) << "a second rebuild would fail and put up the error box";
  w.threads.run_all();
  EXPECT_TRUE(login_visible());
  app::show_login_window(*w.app);
  EXPECT_EQ(w.threads.size(), 0u) << "the window now exists and is shown as it is";
  EXPECT_EQ(err.text().find("[auth] 重建登录窗失败"), std::string::npos) << err.text();

  // Once the rebuild is over, a later one may start again.
  shell::destroy_window(*w.app, "login");
  app::show_login_window(*w.app);
  // A job is queued again, which shows that the finished rebuild no longer blocks new ones.
  EXPECT_EQ(w.threads.size(), 1u);
}

TEST_F(LoginWindow, ALogInWithoutAPanelBuildsOne) {
  StderrCapture err;
  w.log_in();
  app::on_login_success(*w.app);
  EXPECT_NE(err.text().find("[auth] 主界面窗口不存在（按需创建），现在建一个"), std::string::npos) << err.text();
  // With no login window open, the log-in still completes and only logs that there was nothing to
  // destroy.
  EXPECT_NE(err.text().find("[auth] 没有 login 窗口需要销毁"), std::string::npos);
  w.threads.run_all();
  EXPECT_TRUE(w.float_exists());
  EXPECT_TRUE(w.float_visible());
}

TEST_F(LoginWindow, EndingASessionBringsTheLogInWindowBackAfterItsPause) {
  // Both switches share a signature, so one loop covers them and only the expected pause differs.
  struct Case { const char* name; void (*switch_later)(shell::App&); std::chrono::milliseconds pause; };
  const Case cases[] = {
      {"forced re-login", app::relogin_switch_later, 150ms},
      {"log-out", app::logout_switch_later, 120ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.prewarm();
    shell::show_window(*w.app, "float");
    const auto start = w.time.elapsed();
    c.switch_later(*w.app);
    // The pause is spent before the switch returns, and by then the panel is already gone; only
    // the rebuild is left in the queue.
    EXPECT_EQ(w.time.elapsed() - start, c.pause);
    EXPECT_FALSE(w.float_exists()) << "the main UI is removed";
    w.threads.run_all();  // the log-in window's rebuild
    EXPECT_TRUE(login_exists());
    EXPECT_TRUE(login_visible());
    w.reset();
  }
}

}  // namespace
