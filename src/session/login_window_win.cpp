// The log-in window's transitions: its build, the hand-over to the main UI after a log-in with
// the delayed destruction of the log-in window, and the delayed switches to the logged-out UI.
#include <windows.h>

#include <fmt/format.h>

#include "app/boot_clock.h"
#include "app/seams.h"
#include "app/states.h"
#include "chatwin/foreground.h"
#include "chatwin/panel_window.h"
#include "chatwin/web_windows.h"
#include "common/log.h"
#include "panel/native_panel.h"
#include "session/login_window.h"
#include "shell/web_window.h"

namespace session {

namespace {

// Moves the user between the log-in window and the main UI, with short sleeps between the steps,
// so these routines block the thread they run on. After a log-in the main UI is shown first, then
// the log-in window is hidden, and a further thread destroys it later. A log-out or an ended
// session waits briefly and enters the logged-out UI.
void pause(chatwin::Millis d) { chatwin::panel_services().clock->sleep(d); }

// If no thread can be started, the body never runs: the log-in window is then hidden but not
// destroyed.
void start(std::function<void()> body) {
  if (!chatwin::panel_services().start_thread(std::move(body)))
    vel::log_line("[auth] 线程启动失败，登录窗保持隐藏");
}

}  // namespace

void rebuild_login_window(shell::App& app) {
  if (auto err = shell::build_window(app, chatwin::login_window_options())) {
    vel::logf("[auth] 重建登录窗失败: {}", *err);
    chatwin::show_error_box("Tessavine - 打不开登录界面",
                            fmt::format("登录窗口创建失败：{}\n\n请重新安装程序，或联系客服。", *err));
    return;
  }
  // The result may be null, which the log line below reports as not visible.
  HWND window = chatwin::wait_for_own_window("登录");
  vel::logf("[boot] +{}ms 登录窗已显示（IsWindowVisible={}）", app::ms_since_boot(),
            window != nullptr && IsWindowVisible(window) != FALSE);
  chatwin::force_foreground(window);
  shell::show_window(app, "login");
  shell::focus_window(app, "login");
  vel::log_line("[auth] 登录窗已重建并显示");
}

void destroy_login_window_later(shell::App& app, bool report) {
  pause(chatwin::Millis(800));
  // The window may have gone during the wait; then there is nothing to destroy, and nothing is
  // logged even with `report` set.
  if (!shell::window_exists(app, "login")) return;
  // Success needs both the call's own result and a second look that no longer finds the window.
  const bool destroyed = shell::destroy_window(app, "login") && !shell::window_exists(app, "login");
  if (!report) return;
  if (destroyed) vel::log_line("[auth] 登录窗已销毁（释放渲染进程）");
  else vel::log_line("[auth] 销毁登录窗失败（保留隐藏状态）: 窗口未能销毁");
}

}  // namespace session

namespace app {

void on_login_success(shell::App& application) {
  // The destroying thread outlives this call, so it captures the pointer by value; the App itself
  // must still exist when the 800 ms are over.
  shell::App* a = &application;
  session::pause(chatwin::Millis(120));
  if (NATIVE_UI_MODE) {
    vel::log_line("[auth] 登录成功，显示原生主界面");
    panel::show_native_panel(true);
    // Destruction is scheduled only when the hide succeeded, so no thread is started for a window
    // that was not there to hide.
    if (shell::hide_window(application, "login")) session::start([a] { session::destroy_login_window_later(*a, false); });
    return;
  }
  if (!shell::window_exists(application, "float")) {
    vel::log_line("[auth] 主界面窗口不存在（按需创建），现在建一个");
    show_main_ui(application, true);
  } else {
    if (shell::show_window(application, "float")) vel::log_line("[auth] 主窗已显示");
    else vel::log_line("[auth] 主窗 show() 失败: 窗口已不存在");
    shell::focus_window(application, "float");
    // Only a main window that already existed gets this event; the branch above leaves a new one
    // to show_main_ui.
    shell::emit(application, "auth-changed", {{"loggedIn", true}});
  }
  if (shell::hide_window(application, "login")) session::start([a] { session::destroy_login_window_later(*a, true); });
  else vel::log_line("[auth] 没有 login 窗口需要销毁");
}

// Sleeps 150 ms before the switch, so it belongs on a thread that may block.
void relogin_switch_later(shell::App& application) {
  session::pause(chatwin::Millis(150));
  enter_logged_out_ui(application);
}

void logout_switch_later(shell::App& application) {
  session::pause(chatwin::Millis(120));
  enter_logged_out_ui(application);
}

}  // namespace app
