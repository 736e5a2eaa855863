// Showing the log-in window, and building it on a thread of its own when it does not exist.
#include <windows.h>

#include "app/boot_clock.h"
#include "app/seams.h"
#include "chatwin/chat_window.h"
#include "chatwin/foreground.h"
#include "chatwin/panel_window.h"
#include "chatwin/web_windows.h"
#include "common/log.h"
#include "session/login_window.h"
#include "shell/web_window.h"

namespace app {

void show_login_window(shell::App& application) {
  if (!shell::window_exists(application, "login")) {
    vel::log_line("[auth] login 窗口不存在，动态重建");
    shell::App* a = &application;
    // The rebuild gets a thread of its own, so this call returns before any window is on screen.
    // The lambda keeps a raw pointer, so the App must outlive that thread.
    if (!chatwin::panel_services().start_thread([a] { session::rebuild_login_window(*a); }))
      vel::log_line("[auth] 重建登录窗线程启动失败");
    return;
  }
  HWND window = chatwin::find_own_window_by_title("登录");
  if (window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (!IsWindowVisible(window)) {
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
      ShowWindow(window, SW_SHOW);
    }
  }
  // The title look-up may have found nothing. force_foreground then returns at once, and the three
  // shell calls below still reach the window, because they go by the label "login" and not by the
  // handle.
  chatwin::force_foreground(window);
  shell::show_window(application, "login");
  shell::unminimize_window(application, "login");
  shell::focus_window(application, "login");
}

}  // namespace app
