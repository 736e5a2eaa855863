// The paint pass of the panel window: the whole client area drawn into the back buffer, the
// clickable areas recorded, then one copy to the window.
#pragma once
#include <windows.h>

namespace panel {

// The whole WM_PAINT handling; validates the window. Requires the state and the window parts.
void paint_panel(HWND hwnd);

}  // namespace panel
