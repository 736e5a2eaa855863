// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"
#include "panel/native_panel.h"

namespace app {

SingleInstance acquire_single_instance() { return {}; }
void signal_running_instance() {}
void start_native_ball() {}
void start_activation_listener() {}
void start_memory_reclaim() {}
std::string recover_saved_token(const std::string& text) { return text; }
void start_startup_verify(shell::App&) {}
std::optional<std::string> build_tray(shell::App&) { return std::nullopt; }

}  // namespace app

namespace chatwin {

void post_ball_show() {}
void post_ball_hide() {}

}  // namespace chatwin

namespace panel {

void show_native_panel(bool) {}
void follow_chat_window() {}

}  // namespace panel
