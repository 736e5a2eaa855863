// The panel's context menus on Win32: the popup menu itself and the right button's release.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "panel/panel_menu.h"

namespace panel {

// Opens a popup menu of `entries` with its top-left corner at client point (x, y) of the panel,
// owned by the panel window, and waits in its loop (ticks, worker results and paints go on).
// The chosen id, 0 when the menu was dismissed or could not be made.
uint32_t show_context_menu(const std::vector<MenuEntry>& entries, int32_t x, int32_t y);

// WM_RBUTTONUP: the menu for the point, then the chosen entry performed exactly as a press on
// its control would (the edits committed and hidden, the action dispatched, the panel painted
// at once). A dismissed menu, or an entry whose reply or category is gone, does nothing.
LRESULT on_right_up(LPARAM lp);

}  // namespace panel
