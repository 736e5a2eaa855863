// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "app/seams.h"
#include "panel/native_panel.h"

namespace app {

std::string recover_saved_token(const std::string& text) { return text; }
void start_startup_verify(shell::App&) {}

}  // namespace app

namespace panel {

void show_native_panel(bool) {}
void follow_chat_window() {}

}  // namespace panel
