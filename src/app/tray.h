// The program's tray icon and menu, and their two handlers.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/notify_area.h"
#include "app/screen_switch.h"
#include "shell/app.h"

namespace app {

// The tray picture's PNG bytes, compiled into the program apart from the web assets.
std::string_view tray_picture_png();

// What the tray's actions reach beyond the shell::shared flags; the program's own routines by default.
struct TrayRoutines {
  void (*show_main_ui)(shell::App&, bool focus) = app::show_main_ui;
  void (*show_login_window)(shell::App&) = app::show_login_window;
  void (*enter_logged_out_ui)(shell::App&) = app::enter_logged_out_ui;
  void (*clear_chat_hidden_noted)() = app::clear_chat_hidden_noted;
  void (*exit)(shell::App&, int code) = shell::exit;
};

// Builds the icon (tooltip "Tessavineapp", menu on the right button only) and its menu, on the
// event-loop thread. An undecodable picture or an icon that cannot be shown is vel::fatal; a menu that
// cannot be built is returned as the error.
std::optional<std::string> build_tray(shell::App& app, const TrayRoutines& routines = {});

void on_tray_icon_event(shell::App& app, const shell::TrayEvent& event);
void on_tray_menu_event(shell::App& app, std::string_view item_id);

}  // namespace app
