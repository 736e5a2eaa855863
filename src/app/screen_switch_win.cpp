// The screen switch: which front (the web pages or the native panel) a show, a collapse, a
// log-in or a log-out reaches. The mode is read here and nowhere below.
#include "app/screen_switch.h"

#include "app/states.h"
#include "common/log.h"
#include "docking/panel_flags.h"
#include "panel/native_panel_win.h"
#include "session/auth_state.h"
#include "shell/app.h"
#include "webui/float_window.h"
#include "webui/login_window.h"

namespace app {

namespace {

// Sends show, hide, log-in and log-out requests to the native panel or to the web pages, loading
// NATIVE_UI_MODE anew at each decision. Opening the main UI without a token, and both log-out
// hand-overs, lead to the log-in window. The docking flags are shared state, written before the
// main UI is shown. The hand-over bodies at the end first sleep on the web UI's clock, so they
// block the thread they run on.
void pause(vel::Millis d) { webui::float_services().clock->sleep(d); }

}  // namespace

void ensure_main_window() {
  if (NATIVE_UI_MODE.load()) return;
  // The handle is null until set-up stores it, so a call before then starts nothing.
  if (shell::App* application = shell::APP_HANDLE.load()) webui::start_prewarm(*application);
}

void show_main_ui(shell::App& application, bool focus) {
  if (NATIVE_UI_MODE.load()) {
    panel::show_native_panel(focus);
    return;
  }
  webui::show_float(application, focus);
}

void open_main_ui(shell::App& application) {
  if (!shell::state<session::AuthState>(application).has_token()) {
    show_login_window(application);
    return;
  }
  shell::state<docking::ManualShowState>(application).value.exchange(true);
  shell::state<docking::BallState>(application).value.exchange(false);
  docking::COLLAPSED_BY_SNAP.exchange(false);
  docking::CHAT_HIDDEN_NOTED.exchange(false);
  show_main_ui(application, true);
  webui::ball_hide();
}

void clear_chat_hidden_noted() { docking::CHAT_HIDDEN_NOTED.exchange(false); }

void schedule_main_window_unload(shell::App& application) {
  if (NATIVE_UI_MODE.load()) return;
  webui::schedule_float_unload(application);
}

void show_login_window(shell::App& application) { webui::show_login_window(application); }

void enter_logged_out_ui(shell::App& application) {
  webui::ball_hide();
  if (NATIVE_UI_MODE.load()) panel::hide_native_panel(*webui::float_services().clock);
  else webui::unload_float_for_logout(application);
  show_login_window(application);
}

void on_login_success(shell::App& application) {
  pause(vel::Millis(120));
  if (NATIVE_UI_MODE.load()) {
    vel::log_line("[auth] 登录成功，显示原生主界面");
    // Both modes bring up the main UI first and retire the log-in window second; the flag passed
    // to the retirement is false here and true for the web pages.
    panel::show_native_panel(true);
    webui::retire_login_window(application, false);
    return;
  }
  webui::show_float_after_login(application);
  webui::retire_login_window(application, true);
}

void relogin_switch_later(shell::App& application) {
  pause(vel::Millis(150));
  enter_logged_out_ui(application);
}

void logout_switch_later(shell::App& application) {
  pause(vel::Millis(120));
  enter_logged_out_ui(application);
}

}  // namespace app
