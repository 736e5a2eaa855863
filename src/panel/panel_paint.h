// What one paint of the panel draws, from the state, for a client area of the given size.
#pragma once
#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// The whole client area, bottom layer first; clickable controls record their regions.
void layout_panel(const PanelState& state, PanelSize client, Canvas& canvas);

}  // namespace panel
