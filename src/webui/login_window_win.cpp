// Window "login" of web mode: shown or rebuilt on demand, brought to the front, and destroyed
// 800 ms after the hide that follows a log-in.
#include "webui/login_window.h"

#include <windows.h>

#include <fmt/format.h>

#include "common/boot_clock.h"
#include "common/log.h"
#include "config/identity.h"
#include "shell/foreground_win.h"
#include "shell/web_window.h"
#include "webui/float_window.h"
#include "webui/web_windows.h"

namespace webui {

namespace {

constexpr std::string_view kLogin = config::kLoginLabel;

}  // namespace

void show_login_window(shell::App& app) {
  if (!shell::window_exists(app, kLogin)) {
    vel::log_line("[auth] login 窗口不存在，动态重建");
    shell::App* a = &app;
    if (!float_services().start_thread([a] { rebuild_login_window(*a); }))
      vel::log_line("[auth] 重建登录窗线程启动失败");
    return;
  }
  HWND window = shell::find_own_window_by_title(config::kLoginTitleMark);
  if (window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    if (!IsWindowVisible(window)) {
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
      ShowWindow(window, SW_SHOW);
    }
  }
  shell::force_foreground(window);
  shell::show_window(app, kLogin);
  shell::unminimize_window(app, kLogin);
  shell::focus_window(app, kLogin);
}

void rebuild_login_window(shell::App& app) {
  if (auto err = shell::build_window(app, login_window_options())) {
    vel::logf("[auth] 重建登录窗失败: {}", *err);
    shell::show_error_box(fmt::format("{} - 打不开登录界面", config::kShortName),
                          fmt::format("登录窗口创建失败：{}\n\n请重新安装程序，或联系客服。", *err));
    return;
  }
  HWND window = shell::wait_for_own_window(config::kLoginTitleMark);
  vel::logf("[boot] +{}ms 登录窗已显示（IsWindowVisible={}）", vel::ms_since_boot(),
            window != nullptr && IsWindowVisible(window) != FALSE);
  shell::force_foreground(window);
  shell::show_window(app, kLogin);
  shell::focus_window(app, kLogin);
  vel::log_line("[auth] 登录窗已重建并显示");
}

void destroy_login_window_later(shell::App& app, bool report) {
  float_services().clock->sleep(vel::Millis(800));
  if (!shell::window_exists(app, kLogin)) return;
  const bool destroyed = shell::destroy_window(app, kLogin) && !shell::window_exists(app, kLogin);
  if (!report) return;
  if (destroyed) vel::log_line("[auth] 登录窗已销毁（释放渲染进程）");
  else vel::log_line("[auth] 销毁登录窗失败（保留隐藏状态）: 窗口未能销毁");
}

void retire_login_window(shell::App& app, bool report) {
  if (shell::hide_window(app, kLogin)) {
    shell::App* a = &app;
    if (!float_services().start_thread([a, report] { destroy_login_window_later(*a, report); }))
      vel::log_line("[auth] 线程启动失败，登录窗保持隐藏");
  } else if (report) {
    vel::log_line("[auth] 没有 login 窗口需要销毁");
  }
}

void show_float_after_login(shell::App& app) {
  if (!shell::window_exists(app, config::kFloatLabel)) {
    vel::log_line("[auth] 主界面窗口不存在（按需创建），现在建一个");
    show_float(app, true);
    return;
  }
  if (shell::show_window(app, config::kFloatLabel)) vel::log_line("[auth] 主窗已显示");
  else vel::log_line("[auth] 主窗 show() 失败: 窗口已不存在");
  shell::focus_window(app, config::kFloatLabel);
  shell::emit(app, "auth-changed", {{"loggedIn", true}});
}

}  // namespace webui
