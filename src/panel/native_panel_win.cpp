// The native panel's entry points. The panel's window is not built yet: showing and docking do
// nothing, and a hide reaches the window once one exists.
#include "panel/native_panel_win.h"

namespace panel {

std::atomic<HWND> PANEL_HWND{nullptr};

void show_native_panel(bool) {}
void follow_chat_window() {}

void hide_native_panel(const vel::Clock& clock) {
  HWND window = PANEL_HWND.load();
  for (int i = 0; window == nullptr && i < 80; ++i) {
    clock.sleep(vel::Millis(25));
    window = PANEL_HWND.load();
  }
  if (window) PostMessageW(window, WM_PANEL_HIDE, 0, 0);
}

}  // namespace panel
