// The real program: a second start hands over to the running instance and ends with code 0,
// having made no window and no tray icon; the tray's "退出" ends the running one with code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include "shell/notify_area.h"
#include "ball/ball_win.h"
#include "wine/program_fixture.h"
#include "wine/tray_menu.h"

namespace {

using namespace testing_support;

const char kReady[] = "setup：托盘/吸附就绪";
const char kActivated[] = "[activate] 收到「再次双击图标」信号 → 亮出主界面";

TEST(ProgramInstance, SecondStartHandsOverAndQuitEndsWithZero) {
  // No saved session: the start-up check is done at once and activation is obeyed.
  std::error_code ec;
  std::filesystem::remove(session_file(), ec);

  ProgramRun first;
  ASSERT_TRUE(first.started) << GetLastError();
  ASSERT_TRUE(first.wait_for(kReady)) << first.err_text();
  const DWORD pid = first.pi.dwProcessId;
  ASSERT_EQ(windows_of_class(shell::kTrayWindowClass, pid).size(), 1u);
  ASSERT_TRUE(wait_until([&] { return windows_of_class(ball::kBallWindowClass, pid).size() == 1; }));
  EXPECT_EQ(first.err_text().find(kActivated), std::string::npos);

  {
    ProgramRun second;
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.wait_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(second.err_text(), "") << "the second start sets nothing up: no ball, no tray, no log";
  }
  EXPECT_TRUE(first.wait_for(kActivated)) << first.err_text();
  EXPECT_EQ(windows_of_class(shell::kTrayWindowClass).size(), 1u) << "still one tray on the desktop";
  EXPECT_EQ(windows_of_class(ball::kBallWindowClass).size(), 1u) << "still one ball";

  HWND tray = windows_of_class(shell::kTrayWindowClass, pid).front();
  HWND menu = open_tray_menu(tray);
  ASSERT_NE(menu, nullptr);
  press_keys(menu, {VK_UP, VK_RETURN});  // the last item, "退出"
  EXPECT_EQ(first.wait_exit(), std::optional<DWORD>(0)) << first.err_text();
}

}  // namespace
