// The program's tray: its icon and menu built at set-up, and the handlers that turn clicks and
// menu choices into the main UI's routines.
#include "app/tray.h"

#include "common/fatal.h"
#include "app/states.h"
#include "app/tray_rules.h"
#include "ball/ball_win.h"
#include "common/log.h"
#include "session/auth_state.h"
#include "docking/panel_flags.h"

namespace app {

namespace {

// Set once by build_tray on the loop thread; read there by the handlers.
TrayRoutines g_routines;

// Carries out the steps one after another on the calling thread. Flag changes go straight to the
// shared states, while most window actions go through g_routines, so a caller of build_tray can
// replace them; hiding the ball and logging cannot be replaced that way.
void run_steps(shell::App& app, const std::vector<TrayStep>& steps) {
  for (TrayStep step : steps) {
    switch (step) {
      case TrayStep::LogShowLine: vel::log_line("[tray] 唤出主界面（托盘点击 · 已登录分支）"); break;
      case TrayStep::SetManualShow: shell::state<docking::ManualShowState>(app).value.exchange(true); break;
      case TrayStep::ClearBallState: shell::state<docking::BallState>(app).value.exchange(false); break;
      case TrayStep::ClearChatHiddenNoted: g_routines.clear_chat_hidden_noted(); break;
      case TrayStep::ShowMainUi: g_routines.show_main_ui(app, true); break;
      case TrayStep::HideBall: ball::post_ball_hide(); break;
      case TrayStep::ShowLoginWindow: g_routines.show_login_window(app); break;
      case TrayStep::EnterLoggedOutUi: g_routines.enter_logged_out_ui(app); break;
      case TrayStep::Exit: g_routines.exit(app, 0); break;
    }
  }
}

bool has_token(shell::App& app) { return shell::state<session::AuthState>(app).has_token(); }

}  // namespace

void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event) {
  if (auto line = tray_event_log_line(event)) vel::log_line(*line);
  // The token is looked up once, before the first step, so a step that changes the session does
  // not alter the list being run.
  run_steps(app, tray_icon_steps(event, has_token(app)));
}

void on_tray_menu_event(shell::App& app, std::string_view item_id) {
  run_steps(app, tray_menu_steps(item_id, has_token(app)));
}

std::optional<std::string> build_tray(shell::App& app, const TrayRoutines& routines) {
  // Stored before the icon and the menu handler are installed, since either may run steps through
  // it as soon as it is in place.
  g_routines = routines;
  shell::TrayIcon* icon = shell::find_tray_icon("main");
  // An icon already registered as "main" is reused, and the picture is then not decoded again; it
  // keeps its own options and event handler.
  if (!icon) {
    std::string error;
    auto picture = vel::decode_png(tray_picture_png(), error);
    if (!picture) vel::fatal("托盘图标 app-icon.png 加载失败", error);
    shell::TrayIconOptions options;
    options.picture = std::move(*picture);
    options.tooltip = "Tessavineapp";
    // Keeps the left button free for the icon's own handler, which opens the main UI or the log-in
    // window.
    options.menu_on_left_click = false;
    // Captures the application by reference, so it must outlive the icon; the menu handler below
    // relies on the same.
    options.on_event = [&app](const shell::TrayEvent& e) { on_tray_icon_event(app, e); };
    icon = shell::build_tray_icon(std::move(options), error);
    if (!icon) vel::fatal("无法创建托盘图标", error);
  }
  // The ids must match the strings compared in tray_menu_steps; an id unknown there, such as the
  // empty one, leads to no steps.
  const shell::MenuEntry entries[] = {
      {"show", "打开主窗口"}, {"login", "登录 / 切换账号"}, {"", ""}, {"quit", "退出"}};
  std::string error;
  auto menu = shell::build_tray_menu(entries, error);
  // The icon already exists at this point, but no menu handler has been set; set-up passes the
  // error on to its caller.
  if (!menu) return error;
  (void)shell::attach_tray_menu(*icon, std::move(*menu));  // without a menu the icon still works
  shell::set_tray_menu_handler([&app](std::string_view id) { on_tray_menu_event(app, id); });
  return std::nullopt;
}

}  // namespace app
