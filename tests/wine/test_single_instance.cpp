// One instance per machine on real Win32: the second acquire finds the running instance's window,
// and the activation waiter obeys only once the start-up check is done.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "app/states.h"
#include "wine/capture.h"
#include "wine/shell_fixture.h"
#include "session/session.h"
#include "shell/app.h"

namespace {

using namespace testing_support;

// Written by the listener's callback and read by the test thread, hence atomic. The count is not
// reset between tests: the first activation test expects it to start at 0, the fallback test
// compares with its own starting value.
std::atomic<int> g_opened{0};
std::atomic<shell::App*> g_opened_with{nullptr};
void record_open(shell::App& app) {
  // Stored before the count goes up, so a test that sees the new count also sees the handle that
  // came with it.
  g_opened_with.store(&app);
  ++g_opened;
}

HWND top_window(const wchar_t* title, bool visible) {
  HWND h = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", title, WS_POPUP, 10, 10, 50, 20, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  // The window is created without WS_VISIBLE, so it stays hidden unless asked for; SW_SHOWNA shows
  // it without activating it.
  if (visible) ShowWindow(h, SW_SHOWNA);
  return h;
}

TEST(SingleInstance, SecondAcquireFindsAVisibleWindowWithAMarker) {
  const app::SingleInstance first = app::acquire_single_instance();
  EXPECT_FALSE(first.already_running);
  EXPECT_EQ(first.running_window, nullptr);

  HWND hidden_panel = top_window(L"Dorvanel 话术助手", false);
  HWND unrelated = top_window(L"记事本", true);
  HWND login = top_window(L"Tessavine 登录", true);
  // Of the three windows, the panel has a marker but is hidden and the notepad one is visible
  // without a marker. Only the log-in window meets both conditions.
  const app::SingleInstance second = app::acquire_single_instance();
  EXPECT_TRUE(second.already_running);
  EXPECT_EQ(second.running_window, login);

  DestroyWindow(login);
  const app::SingleInstance third = app::acquire_single_instance();
  EXPECT_TRUE(third.already_running);
  // An instance can be running with no window to show, so `running_window` may be null even when
  // `already_running` is true.
  EXPECT_EQ(third.running_window, nullptr) << "no visible window with a marker";
  DestroyWindow(hidden_panel);
  DestroyWindow(unrelated);
}

TEST(Activation, ObeysOnlyOnceTheStartUpCheckIsDoneAndForgetsEarlierSignals) {
  LoopThread loop;
  StderrCapture err;
  const std::string line = "[activate] 收到「再次双击图标」信号 → 亮出主界面";
  // A signal that is ignored leaves nothing to wait for, so the waiter gets a fixed 300 ms to show
  // that it does not act.
  const auto settle = [] { Sleep(300); };

  session::STARTUP_CHECK_DONE.store(false);
  shell::APP_HANDLE.store(loop.app);
  app::start_activation_listener(record_open);
  app::signal_running_instance();
  settle();
  EXPECT_EQ(g_opened.load(), 0) << "the start-up check is still running";

  session::STARTUP_CHECK_DONE.store(true);
  // The start-up check now counts as done, so the missing handle alone must hold the signal back.
  shell::APP_HANDLE.store(nullptr);
  app::signal_running_instance();
  settle();
  EXPECT_EQ(g_opened.load(), 0) << "no application handle yet";
  EXPECT_EQ(err.text().find(line), std::string::npos);

  shell::APP_HANDLE.store(loop.app);
  settle();
  EXPECT_EQ(g_opened.load(), 0) << "dropped signals are not remembered";

  app::signal_running_instance();
  ASSERT_TRUE(wait_until([] { return g_opened.load() == 1; }));
  EXPECT_EQ(g_opened_with.load(), loop.app);
  // Three signals have been sent by now, but only the obeyed one wrote the line.
  EXPECT_EQ(count_of(err.text(), line), 1u);

  app::signal_running_instance();
  ASSERT_TRUE(wait_until([] { return g_opened.load() == 2; })) << "the waiter keeps waiting";
  // The waiter outlives this test, so the handle is cleared before the loop it points to goes
  // away.
  shell::APP_HANDLE.store(nullptr);
}

TEST(Activation, FallsBackToTheSessionNamespace) {
  // An event already made by an earlier test in this process would keep the global name, and the
  // fallback could not be provoked.
  if (HANDLE mine = OpenEventW(SYNCHRONIZE, FALSE, L"Global\\VelmarinthTool_Activate_v1")) {
    CloseHandle(mine);
    GTEST_SKIP() << "this process made the global event already";
  }
  // Something else holds the global name, so the global event cannot be made.
  HANDLE squatter = CreateMutexW(nullptr, FALSE, L"Global\\VelmarinthTool_Activate_v1");
  ASSERT_NE(squatter, nullptr);
  // Named mutexes and events share one namespace in Windows, so an event cannot be created under a
  // name a mutex holds.
  ASSERT_EQ(CreateEventW(nullptr, FALSE, FALSE, L"Global\\VelmarinthTool_Activate_v1"), nullptr);

  LoopThread loop;
  session::STARTUP_CHECK_DONE.store(true);
  shell::APP_HANDLE.store(loop.app);
  const int before = g_opened.load();
  StderrCapture err;
  app::start_activation_listener(record_open);
  // The listener and the signaller each have to fall back to the same name; if only one did, the
  // signal would not arrive.
  app::signal_running_instance();
  EXPECT_TRUE(wait_until([&] { return g_opened.load() == before + 1; })) << err.text();
  shell::APP_HANDLE.store(nullptr);
  CloseHandle(squatter);
}

}  // namespace
