// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"

namespace app {

SingleInstance acquire_single_instance() { return {}; }
void signal_running_instance() {}
void start_native_ball() {}
void start_activation_listener() {}
void start_memory_reclaim() {}
void ensure_main_window() {}
std::optional<std::string> build_tray(shell::App&) { return std::nullopt; }
void broadcast_taskbar_created() {}
void start_snap_threads(shell::App&) {}
void open_main_ui(shell::App&) {}
void enter_logged_out_ui(shell::App&) {}
void on_login_success(shell::App&) {}
void relogin_switch_later(shell::App&) {}
void logout_switch_later(shell::App&) {}
void clear_collapsed_by_snap() {}

}  // namespace app
