// Web windows of the shell on real Win32: build options become styles and sizes, operations
// act from another thread, and the last window's end is reported as an exit request.
#include <windows.h>

#include <gtest/gtest.h>

#include "shell/web_window.h"
#include "wine/shell_fixture.h"

namespace {

using testing_support::LoopThread;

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
  EXPECT_FALSE(style & WS_CAPTION) << "no decorations";
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "skip taskbar";
  EXPECT_FALSE(ex & WS_EX_TOPMOST);
  EXPECT_EQ(shell::window_visible(*loop.app, "float"), false);

  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right - client.left, 380);  // one monitor at 96 DPI here
  EXPECT_EQ(client.bottom - client.top, 680);

  EXPECT_NE(shell::build_window(*loop.app, panel_options()), std::nullopt) << "labels are unique";
}

TEST(ShellWindow, OperationsFromAnotherThread) {
  LoopThread loop;
  ASSERT_EQ(shell::build_window(*loop.app, panel_options()), std::nullopt);
  auto& app = *loop.app;
  auto hwnd = static_cast<HWND>(shell::window_native_handle(app, "float"));

  EXPECT_TRUE(shell::show_window(app, "float"));
  EXPECT_EQ(shell::window_visible(app, "float"), true);
  EXPECT_TRUE(shell::set_window_position(app, "float", {120, 90}));
  auto pos = shell::window_outer_position(app, "float");
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->x, 120);
  EXPECT_EQ(pos->y, 90);
  auto size = shell::window_outer_size(app, "float");
  ASSERT_TRUE(size);
  EXPECT_GE(size->width, 380);

  EXPECT_TRUE(shell::set_window_always_on_top(app, "float", true));
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(shell::set_window_always_on_top(app, "float", false));
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);

  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(shell::unminimize_window(app, "float"));
  EXPECT_FALSE(IsIconic(hwnd));

  EXPECT_TRUE(shell::hide_window(app, "float"));
  EXPECT_EQ(shell::window_visible(app, "float"), false);
  EXPECT_TRUE(shell::destroy_window(app, "float"));
  EXPECT_FALSE(shell::window_exists(app, "float"));
  EXPECT_FALSE(shell::show_window(app, "float"));
  EXPECT_EQ(shell::window_native_handle(app, "float"), nullptr);
}

TEST(ShellWindow, LastWindowGoneAsksToExitWithoutCode) {
  std::promise<std::optional<int>> asked;
  bool once = false;
  LoopThread loop({}, [&](shell::App&, shell::RunEvent& ev) {
    if (ev.kind == shell::RunEventKind::ExitRequested && !once) {
      once = true;
      asked.set_value(ev.exit_code);
      ev.prevent_exit = !ev.exit_code;
    }
  });
  auto got = asked.get_future();
  auto o = panel_options();
  o.visible = true;
  ASSERT_EQ(shell::build_window(*loop.app, o), std::nullopt);
  auto hwnd = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(got.get(), std::nullopt);
  EXPECT_FALSE(shell::window_exists(*loop.app, "float"));
  EXPECT_EQ(loop.stop(7), 7) << "an exit request with a code ends the loop";
}

TEST(ShellWindow, ManagedStatesByType) {
  struct Flag { int v = 3; };
  shell::Builder b;
  ASSERT_TRUE(b.states.manage(std::make_shared<Flag>()));
  EXPECT_FALSE(b.states.manage(std::make_shared<Flag>())) << "one value per type";
  LoopThread loop(std::move(b));
  EXPECT_EQ(shell::state<Flag>(*loop.app).v, 3);
  EXPECT_EQ(shell::states(*loop.app).get<int>(), nullptr);
}

}  // namespace
