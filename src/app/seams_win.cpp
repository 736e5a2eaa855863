// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"

namespace app {

void ensure_main_window() {}
void start_snap_threads(shell::App&) {}
void open_main_ui(shell::App&) {}
void show_main_ui(shell::App&, bool) {}
void enter_logged_out_ui(shell::App&) {}
void on_login_success(shell::App&) {}
void relogin_switch_later(shell::App&) {}
void logout_switch_later(shell::App&) {}
void clear_collapsed_by_snap() {}
void clear_chat_hidden_noted() {}

}  // namespace app
