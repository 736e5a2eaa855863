// The five keys the panel understands: Enter pastes the selected reply (in a one-line field of a
// dialog it confirms the dialog), Esc closes the topmost open thing or else hides the panel, Up
// and Down move the list's selection and keep it in view, Tab goes on to the open dialog's next
// text field (with Shift, the previous one).
#pragma once
#include <cstdint>
#include <functional>

#include "panel/panel_action.h"
#include "panel/panel_state.h"

namespace panel {

inline constexpr uint32_t kKeyTab = 9;      // VK_TAB
inline constexpr uint32_t kKeyEnter = 13;   // VK_RETURN
inline constexpr uint32_t kKeyEscape = 27;  // VK_ESCAPE
inline constexpr uint32_t kKeyUp = 38;      // VK_UP
inline constexpr uint32_t kKeyDown = 40;    // VK_DOWN

// What a key reaches besides the state; an empty member does nothing.
struct KeyPorts {
  std::function<void(PanelAction)> dispatch;  // Enter's paste or a dialog's submit
  std::function<void()> hide_window;          // Esc with nothing open
  std::function<void()> hide_inline_edits;    // commits the typed text, hides both edits
};

// The list offset that shows row `selected` whole in a client area `client_height` high: the
// viewport is that height less the title bar, tab bar, search and chip rows and footer, but
// never below 100 px.
int32_t keep_in_view(int32_t selected, int32_t list_scroll, int32_t client_height, double dpi);

// Handles one key, `shift` telling whether Shift was held; true when it did something and the
// panel must be repainted.
bool handle_panel_key(PanelState& state, uint32_t key, const KeyPorts& ports, bool shift = false);

}  // namespace panel
