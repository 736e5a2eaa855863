// The popup menu and the right-button handler over the pure menu rules.
#include "panel/panel_menu_win.h"

#include <windowsx.h>

#include "common/handle_win.h"
#include "common/text_win.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_action.h"
#include "panel/panel_dispatch_win.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

// Turns a right-button release into one panel action: the point selects a set of entries, a popup
// returns the picked id, and that id is mapped to an action and dispatched. Id 0 means a separator
// going in and no choice coming out, so a selectable entry needs a nonzero id.
uint32_t show_context_menu(const std::vector<MenuEntry>& entries, int32_t x, int32_t y) {
  HWND owner = PANEL_HWND.load();
  vel::UniqueMenu menu(CreatePopupMenu());
  if (!owner || !menu) return 0;
  for (const MenuEntry& e : entries) {
    if (e.id == 0) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu.get(), MF_STRING, e.id, vel::wide(e.text).c_str());
    }
  }
  POINT at{x, y};
  ClientToScreen(owner, &at);
  // TPM_RETURNCMD makes the call return the picked id itself instead of sending the owner a
  // WM_COMMAND.
  const BOOL chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  return chosen > 0 ? static_cast<uint32_t>(chosen) : 0;
}

LRESULT on_right_up(LPARAM lp) {
  PanelState* s = PANEL_STATE.get();
  if (!s) return 0;
  const int32_t x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  const ContextMenu menu = context_menu_at(HIT_REGIONS, x, y, s->model);
  const uint32_t id = show_context_menu(menu.entries, x, y);
  if (id == 0) return 0;
  // The model is consulted again because messages handled while the menu was open may have changed
  // it.
  const std::optional<PanelAction> action = menu_choice_action(menu, id, s->model);
  if (!action) return 0;
  hide_inline_edits();
  dispatch_panel_action(*action, message_moment());
  repaint_panel_now();
  return 0;
}

}  // namespace panel
