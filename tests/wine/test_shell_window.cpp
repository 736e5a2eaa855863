// Web windows of the shell on real Win32: build options become styles and sizes, operations
// act from another thread and say why they failed, the owner's say about a close and its end,
// tasks posted to the loop, the loop's windows losing the activation to another thread, and the
// last window's end is reported as an exit request.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include "shell/web_window.h"
#include "wine/capture.h"
#include "wine/shell_fixture.h"

namespace {

using testing_support::LoopThread;

// Callers get their own copy of an undecorated, hidden 380 by 680 window under the label "float".
// Tests that need it shown, or a second window beside it, change `visible` or `label` on that copy
// first.
shell::WebWindowOptions panel_options() {
  shell::WebWindowOptions o;
  o.label = "float";
  o.page = "float.html";
  o.title = "Dorvanel 话术助手";
  o.inner_width = 380;
  o.inner_height = 680;
  o.min_inner_width = 320;
  o.min_inner_height = 480;
  o.decorations = false;
  o.visible = false;
  o.skip_taskbar = true;
  return o;
}

TEST(ShellWindow, BuildOptionsBecomeStylesAndSizes) {
  LoopThread loop;
  ASSERT_NE(loop.app, nullptr);
  ASSERT_EQ(shell::build_window(*loop.app, panel_options()), std::nullopt);
  auto hwnd = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));
  ASSERT_NE(hwnd, nullptr);

  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  EXPECT_STREQ(cls, shell::kWebWindowClass);
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_STREQ(title, L"Dorvanel 话术助手");

  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR ex = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so this passes only when neither bit is set.
  EXPECT_FALSE(style & WS_CAPTION) << "no decorations";
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "skip taskbar";
  EXPECT_FALSE(ex & WS_EX_TOPMOST);
  EXPECT_EQ(shell::window_visible(*loop.app, "float"), false);

  // The client rectangle starts at 0,0 and leaves out any frame, so it is the area to compare with
  // the inner sizes asked for.
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, 380);  // one monitor at 96 DPI here
  EXPECT_EQ(client.bottom - client.top, 680);

  EXPECT_NE(shell::build_window(*loop.app, panel_options()), std::nullopt) << "labels are unique";
}

// The calls come from the test thread while the window belongs to the loop's thread. Each result
// is checked against what Win32 itself reports or against a second query.
TEST(ShellWindow, OperationsFromAnotherThread) {
  LoopThread loop;
  ASSERT_EQ(shell::build_window(*loop.app, panel_options()), std::nullopt);
  auto& app = *loop.app;
  auto hwnd = static_cast<HWND>(shell::window_native_handle(app, "float"));
  EXPECT_EQ(shell::window_handle_now(app, "float"), hwnd) << "read without the loop, the same handle";

  EXPECT_TRUE(shell::show_window(app, "float").ok());
  EXPECT_EQ(shell::window_visible(app, "float"), true);
  EXPECT_TRUE(shell::set_window_position(app, "float", {120, 90}).ok());
  auto pos = shell::window_outer_position(app, "float");
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->x, 120);
  EXPECT_EQ(pos->y, 90);
  auto size = shell::window_outer_size(app, "float");
  ASSERT_TRUE(size);
  // The outer size takes in whatever frame the window has, so it can be 380 or more but not less
  // than the inner width.
  EXPECT_GE(size->width, 380);

  EXPECT_TRUE(shell::set_window_always_on_top(app, "float", true).ok());
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(shell::set_window_always_on_top(app, "float", false).ok());
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Minimized straight through Win32, without the shell's operation, so unminimize_window has to
  // act on the window's real state.
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(shell::unminimize_window(app, "float").ok());
  EXPECT_FALSE(IsIconic(hwnd));

  EXPECT_TRUE(shell::hide_window(app, "float").ok());
  EXPECT_EQ(shell::window_visible(app, "float"), false);
  EXPECT_TRUE(shell::destroy_window(app, "float").ok());
  EXPECT_FALSE(shell::window_exists(app, "float"));
  // An operation on a label that is gone returns an error naming that label, while the handle
  // queries below answer with null.
  EXPECT_EQ(shell::show_window(app, "float").error, "no window labelled `float`");
  EXPECT_EQ(shell::window_native_handle(app, "float"), nullptr);
  EXPECT_EQ(shell::window_handle_now(app, "float"), nullptr) << "withdrawn with the window";
}

TEST(ShellWindow, LastWindowGoneAsksToExitWithoutCode) {
  // Declared before the loop, so both outlive the loop thread whose handler uses them. A promise
  // takes one value and a second set_value throws, hence `once`.
  std::promise<std::optional<int>> asked;
  bool once = false;
  LoopThread loop({}, [&](shell::App&, shell::RunEvent& ev) {
    if (ev.kind == shell::RunEventKind::ExitRequested && !once) {
      once = true;
      asked.set_value(ev.exit_code);
      // True only when the request has no code. The last window's end brings nullopt, so the loop
      // stays alive for the checks below. The later stop(7) finds `once` set, so the handler
      // leaves that request alone and the loop ends with 7.
      ev.prevent_exit = !ev.exit_code;
    }
  });
  auto got = asked.get_future();
  auto o = panel_options();
  o.visible = true;
  ASSERT_EQ(shell::build_window(*loop.app, o), std::nullopt);
  auto hwnd = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));
  // No hooks were given to build_window here, so the close request goes on to destroy the window,
  // and with it the last one.
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(got.get(), std::nullopt);
  EXPECT_FALSE(shell::window_exists(*loop.app, "float"));
  EXPECT_EQ(loop.stop(7), 7) << "an exit request with a code ends the loop";
}

TEST(ShellWindow, TheOwnerDecidesAboutACloseAndHearsOfTheEnd) {
  // Keeps the loop running after the last window is destroyed below, so the label can still be
  // queried. A request with a code still passes, even code 0, because the test is whether the
  // optional holds a value.
  LoopThread loop({}, [](shell::App&, shell::RunEvent& ev) { ev.prevent_exit = !ev.exit_code; });
  // The hooks count on the loop's thread and the test reads from its own, so the counters are
  // atomic.
  std::atomic<int> closes{0}, ends{0};
  shell::WebWindowHooks hooks;
  // Hides the window and does not destroy it, which is how the test can tell that a close leaves
  // the decision to the hook.
  hooks.on_close_request = [&](shell::App& a) {
    ++closes;
    shell::hide_window(a, "float");
  };
  hooks.on_destroyed = [&](shell::App& a) {
    EXPECT_FALSE(shell::window_exists(a, "float")) << "told once the label is free";
    EXPECT_EQ(shell::window_handle_now(a, "float"), nullptr) << "and its handle withdrawn";
    ++ends;
  };
  auto o = panel_options();
  o.visible = true;
  ASSERT_EQ(shell::build_window(*loop.app, o, hooks), std::nullopt);
  auto hwnd = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));

  // Alt+F4 and the system menu's Close both arrive as a close request.
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  // The first close is waited for before the second is posted, so each route is seen to raise the
  // count by one.
  ASSERT_TRUE(testing_support::wait_until([&] { return closes == 1; }));
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(testing_support::wait_until([&] { return closes == 2; }));
  EXPECT_TRUE(shell::window_exists(*loop.app, "float")) << "the hook alone decides";
  EXPECT_EQ(shell::window_visible(*loop.app, "float"), false);
  EXPECT_EQ(ends, 0);

  // Destroyed without the shell's operation: the owner hears of it all the same.
  shell::run_on_loop(*loop.app, [&] { DestroyWindow(hwnd); });
  // No polling is needed: DestroyWindow sends WM_DESTROY before it returns, and run_on_loop
  // returns after the task. The task has to run on the loop because Win32 lets only the creating
  // thread destroy a window.
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(shell::window_exists(*loop.app, "float"));
}

TEST(ShellWindow, ARefusedDestroySaysWhy) {
  LoopThread loop;
  ASSERT_EQ(shell::build_window(*loop.app, panel_options()), std::nullopt);
  {
    // The refusal lasts as long as this object. The inner block ends it, so the same destroy
    // succeeds afterwards and shows that the failed attempt left the window usable.
    testing_support::DestroyRefused refused(*loop.app);
    const shell::WindowResult r = shell::destroy_window(*loop.app, "float");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->starts_with("cannot destroy the window `float`")) << *r.error;
    EXPECT_TRUE(shell::window_exists(*loop.app, "float"));
  }
  EXPECT_TRUE(shell::destroy_window(*loop.app, "float").ok());
}

TEST(ShellWindow, PostedTasksRunOnTheLoopWithoutTheCallerWaiting) {
  LoopThread loop;
  // A manual-reset event that starts unsignalled. The task blocks on it for at most five seconds,
  // so a failure cannot hold the loop forever.
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ran_on_loop{false};
  shell::App* app = loop.app;
  ASSERT_TRUE(shell::post_to_loop(*app, [&, app] {
    WaitForSingleObject(go, 5000);
    ran_on_loop = shell::on_loop_thread(*app);
  }));
  SetEvent(go);  // reached only because the post did not wait for the task
  // The handle is closed only after the task has reported, since the task may still be waiting on
  // it until then.
  ASSERT_TRUE(testing_support::wait_until([&] { return ran_on_loop.load(); }));
  CloseHandle(go);

  // Once the loop has stopped, a post returns false and its task is not run.
  loop.stop();
  bool ran = false;
  EXPECT_FALSE(shell::post_to_loop(*app, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(ShellWindow, TheLoopHearsWhenItsWindowsLoseTheActivationToAnotherThread) {
  LoopThread loop;
  shell::App& app = *loop.app;
  shell::WebWindowOptions first = panel_options(), second = panel_options();
  // Both windows must be visible, since the test brings each to the foreground in turn.
  first.visible = second.visible = true;
  second.label = "login";
  second.title = "登录";
  ASSERT_EQ(shell::build_window(app, first), std::nullopt);
  ASSERT_EQ(shell::build_window(app, second), std::nullopt);
  const auto panel = static_cast<HWND>(shell::window_native_handle(app, "float"));
  const auto login = static_cast<HWND>(shell::window_native_handle(app, "login"));
  std::atomic<int> heard{0};
  std::atomic<bool> all_on_loop{true};
  shell::set_activation_lost_listener(app, [&] {
    ++heard;
    if (!shell::on_loop_thread(app)) all_on_loop = false;
  });
  // The result of SetForegroundWindow is not relied on; the foreground window is polled until it
  // is the one asked for.
  auto bring_forward = [](HWND h) {
    SetForegroundWindow(h);
    return testing_support::wait_until([h] { return GetForegroundWindow() == h; });
  };

  ASSERT_TRUE(bring_forward(panel));
  ASSERT_TRUE(bring_forward(login));
  shell::run_on_loop(app, [] {});  // the loop has had its messages
  EXPECT_EQ(heard, 0) << "from one of the loop's windows to another";

  // A window of this thread, as another program's would be.
  HWND other = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(bring_forward(other));
  // At least one call is expected, not an exact number. The next check is that the calls came on
  // the loop's thread.
  EXPECT_TRUE(testing_support::wait_until([&] { return heard > 0; }));
  EXPECT_TRUE(all_on_loop);

  // An empty function removes the listener. The count is read after that, and the same move from
  // the panel to the foreign window is repeated, which must leave it unchanged.
  shell::set_activation_lost_listener(app, {});
  const int before = heard;
  ASSERT_TRUE(bring_forward(panel));
  ASSERT_TRUE(bring_forward(other));
  shell::run_on_loop(app, [] {});
  EXPECT_EQ(heard, before) << "a removed listener hears nothing";
  DestroyWindow(other);
}

TEST(ShellWindow, ManagedStatesByType) {
  // A type local to this test, so no other code can have registered a state under it.
  struct Flag { int v = 3; };
  shell::Builder b;
  ASSERT_TRUE(b.states.manage(std::make_shared<Flag>()));
  EXPECT_FALSE(b.states.manage(std::make_shared<Flag>())) << "one value per type";
  LoopThread loop(std::move(b));
  EXPECT_EQ(shell::state<Flag>(*loop.app).v, 3);
  // `get` answers null for a type nobody registered, so an absent state can be asked about without
  // failing.
  EXPECT_EQ(shell::states(*loop.app).get<int>(), nullptr);
}

}  // namespace
