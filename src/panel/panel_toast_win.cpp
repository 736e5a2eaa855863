// show_toast on the panel's window.
#include "panel/panel_toast_win.h"

#include <string>

#include "panel/panel_state.h"
#include "panel/panel_toast.h"
#include "panel/panel_window_win.h"

namespace panel {

// Stores a copy of the text with the current steady-clock time, then requests a repaint; without a
// state it does neither.
void show_toast(std::string_view text) {
  PanelState* state = PANEL_STATE.require();
  if (!state) return;
  set_toast(*state, std::string(text), std::chrono::steady_clock::now());
  repaint_panel();
}

}  // namespace panel
