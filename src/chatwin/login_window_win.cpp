// Showing the log-in window, and building it on a thread of its own when it does not exist.
#include <windows.h>

#include <thread>

#include "app/boot_clock.h"
#include "app/seams.h"
#include "chatwin/web_windows.h"
#include "common/log.h"
#include "shell/web_window.h"

namespace chatwin {

void rebuild_login_window(shell::App& app) {
  if (auto err = shell::build_window(app, login_window_options())) {
    vel::logf("[auth] 重建登录窗失败: {}", *err);
    return;
  }
  shell::show_window(app, "login");
  vel::logf("[boot] +{}ms 登录窗已显示（IsWindowVisible={}）", app::ms_since_boot(),
            shell::window_visible(app, "login").value_or(false));
  shell::focus_window(app, "login");
  vel::log_line("[auth] 登录窗已重建并显示");
}

}  // namespace chatwin

namespace app {

void show_login_window(shell::App& application) {
  if (!shell::window_exists(application, "login")) {
    vel::log_line("[auth] login 窗口不存在，动态重建");
    shell::App* a = &application;
    std::thread([a] { chatwin::rebuild_login_window(*a); }).detach();
    return;
  }
  shell::show_window(application, "login");
  shell::unminimize_window(application, "login");
  shell::focus_window(application, "login");
}

}  // namespace app
