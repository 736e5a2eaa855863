// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"

namespace app {

std::string recover_saved_token(const std::string& text) { return text; }
void ensure_main_window() {}
void start_startup_verify(shell::App&) {}
void show_login_window() {}
void broadcast_taskbar_created() {}
void start_snap_threads(shell::App&) {}
void open_main_ui(shell::App&) {}
void show_main_ui(shell::App&, bool) {}
void enter_logged_out_ui(shell::App&) {}
void clear_chat_hidden_noted() {}

}  // namespace app
