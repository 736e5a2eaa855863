// Placeholders for routines of subsystems not built yet: each does nothing and says nothing.
#include "panel/native_panel.h"

namespace panel {

void show_native_panel(bool) {}
void follow_chat_window() {}

}  // namespace panel
