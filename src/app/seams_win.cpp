// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"
#include "panel/native_panel.h"

namespace app {

void on_login_success(shell::App&) {}
void relogin_switch_later(shell::App&) {}
void logout_switch_later(shell::App&) {}

}  // namespace app

namespace panel {

void show_native_panel(bool) {}
void follow_chat_window() {}

}  // namespace panel
