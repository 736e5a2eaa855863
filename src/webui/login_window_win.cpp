// Window "login" of web mode: shown or rebuilt on demand, brought to the front, and destroyed
// 800 ms after the hide that follows a log-in.
#include "webui/login_window.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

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

// Grows with every show of the log-in window: a destroy planned before it gives up.
std::atomic<uint64_t> LOGIN_SHOWS{0};

}  // namespace

std::atomic<bool> LOGIN_REBUILDING{false};

bool show_login_window(shell::App& app) {
  LOGIN_SHOWS.fetch_add(1);
  if (!shell::window_exists(app, kLogin)) {
    // The rebuild under way shows the window it builds.
    if (LOGIN_REBUILDING.exchange(true)) return true;
    vel::log_line("[auth] login 窗口不存在，动态重建");
    shell::App* a = &app;
    const bool started = float_services().start_thread([a] {
      rebuild_login_window(*a);
      LOGIN_REBUILDING.exchange(false);
    });
    if (!started) {
      LOGIN_REBUILDING.exchange(false);
      vel::log_line("[auth] 重建登录窗线程启动失败");
    }
    return started;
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
  return true;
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

void destroy_login_window_later(shell::App& app, bool report, uint64_t shows) {
  float_services().clock->sleep(vel::Millis(800));
  // The look and the destroy are one task of the loop, so a show cannot slip in between.
  bool tried = false;
  shell::WindowResult destroyed;
  shell::run_on_loop(app, [&] {
    if (!shell::window_exists(app, kLogin)) return;
    // Shown again meanwhile (a session refused right after the log-in leads back here): kept.
    if (LOGIN_SHOWS.load() != shows || shell::window_visible(app, kLogin).value_or(false)) return;
    tried = true;
    destroyed = shell::destroy_window(app, kLogin);
  });
  if (!tried || !report) return;
  if (destroyed.ok()) vel::log_line("[auth] 登录窗已销毁（释放渲染进程）");
  else vel::logf("[auth] 销毁登录窗失败（保留隐藏状态）: {}", *destroyed.error);
}

void retire_login_window(shell::App& app, bool report) {
  const uint64_t shows = LOGIN_SHOWS.load();
  if (shell::hide_window(app, kLogin).ok()) {
    shell::App* a = &app;
    if (!float_services().start_thread([a, report, shows] { destroy_login_window_later(*a, report, shows); }))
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
  const shell::WindowResult shown = shell::show_window(app, config::kFloatLabel);
  if (shown.ok()) vel::log_line("[auth] 主窗已显示");
  else vel::logf("[auth] 主窗 show() 失败: {}", *shown.error);
  shell::focus_window(app, config::kFloatLabel);
  shell::emit(app, "auth-changed", {{"loggedIn", true}});
}

}  // namespace webui
