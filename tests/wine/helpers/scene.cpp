// Sets up scenes for the screenshot suite: the floating ball shown on its own, or the running
// program's tray menu opened (and then its "退出" chosen); also a process that only waits, which
// tests copy under other names.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "shell/notify_area.h"
#include "app/states.h"
#include "ball/ball_win.h"
#include "session/auth_state.h"
#include "shell/app.h"
#include "wine/capture.h"
#include "wine/program_fixture.h"
#include "wine/shell_fixture.h"
#include "wine/tray_menu.h"
#include "docking/panel_flags.h"

using namespace testing_support;

namespace {

// Runs the ball inside this process on a loop thread. Returns 2 if the loop produced no app and 3
// if the ball's window never became visible within the wait.
int show_ball(int seconds) {
  shell::Builder b;
  b.states.manage(std::make_shared<docking::BallState>());
  b.states.manage(std::make_shared<session::AuthState>());
  LoopThread loop(std::move(b));
  if (!loop.app) return 2;
  shell::APP_HANDLE.store(loop.app);
  shell::state<docking::BallState>(*loop.app).value.store(true);  // collapsed: the ball shows itself
  ball::start_native_ball({});
  if (!wait_until([] { HWND h = ball::BALL_HWND.load(); return h && IsWindowVisible(h); })) return 3;
  RECT r{};
  GetWindowRect(ball::BALL_HWND.load(), &r);
  std::printf("ready %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  // Piped output is buffered, so without the flush a reader would get the rectangle only after the
  // sleep, with the ball already gone.
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  loop.stop();
  return 0;
}

// The lambda stores each lookup in `tray`, so a timeout after 15 seconds returns null.
HWND program_tray() {
  HWND tray = nullptr;
  wait_until([&] { return (tray = FindWindowW(shell::kTrayWindowClass, nullptr)) != nullptr; }, std::chrono::seconds(15));
  return tray;
}

// Leaves the menu open on success, because choose_quit opens none itself and needs one on screen.
int open_menu() {
  HWND tray = program_tray();
  if (!tray) return 2;
  HWND menu = open_tray_menu(tray);
  if (!menu) return 3;
  RECT r{};
  GetWindowRect(menu, &r);
  std::printf("ready %ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return 0;
}

int choose_quit() {
  HWND tray = program_tray();
  if (!tray) return 2;
  DWORD pid = 0;
  GetWindowThreadProcessId(tray, &pid);
  // #32768 is the system's class for popup menus; the process id keeps other programs' menus out.
  for (HWND menu : windows_of_class(L"#32768", pid)) {
    if (!IsWindowVisible(menu)) continue;
    // With nothing highlighted, Up wraps to the last entry, so this relies on "退出" being at the
    // bottom.
    press_keys(menu, {VK_UP, VK_RETURN});
    return 0;
  }
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the empty string matches no command, so the usage text is printed and the
  // exit code is 1.
  const char* what = argc > 1 ? argv[1] : "";
  if (!std::strcmp(what, "ball")) return show_ball(argc > 2 ? std::atoi(argv[2]) : 10);
  if (!std::strcmp(what, "menu")) return open_menu();
  if (!std::strcmp(what, "quit")) return choose_quit();
  if (!std::strcmp(what, "wait")) {
    Sleep(static_cast<DWORD>(argc > 2 ? std::atoi(argv[2]) : 10) * 1000);
    return 0;
  }
  std::fprintf(stderr, "usage: scene ball [seconds] | menu | quit | wait [seconds]\n");
  return 1;
}
