// What one paint of the panel draws, from the state, for a client area of the given size: the
// white ground, the title bar, the page of the current tab, the overlays in order, the toast.
#pragma once
#include "panel/panel_canvas.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_toast.h"

namespace panel {

// The whole client area, bottom layer first: the page of the tab, the management page, the
// dialog, the open option list, the toast. Clickable controls record their regions in the order
// drawn, so what lies on top comes later. Lowers the scroll offsets to what the content allows
// and drops an expired toast. The management page is drawn through the routines.
void layout_panel(PanelState& state, PanelSize client, Canvas& canvas, SteadyTime now, const PanelRoutines& routines);

}  // namespace panel
