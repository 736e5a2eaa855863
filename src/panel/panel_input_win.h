// The panel window's input: the cursor, hover, left presses and the title-bar drag, the wheel
// and the four keys, each handed the message's own values by the window procedure.
#pragma once
#include <windows.h>

namespace panel {

LRESULT on_set_cursor(HWND hwnd);
LRESULT on_mouse_move(HWND hwnd, WPARAM wp, LPARAM lp);
LRESULT on_left_down(HWND hwnd, LPARAM lp);
LRESULT on_left_up();
// Someone else took the mouse (a box, a menu, a switch of window): the drag is over.
LRESULT on_capture_changed();
LRESULT on_wheel(WPARAM wp);
// WM_KEYDOWN of the panel and WM_PANEL_EDIT_KEY of its edits; `shift`: Shift was held.
LRESULT on_panel_key(WPARAM key, bool shift);

}  // namespace panel
