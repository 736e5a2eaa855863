// The paint's drawing order over the client area.
#include "panel/panel_paint.h"

namespace panel {

void layout_panel(const PanelState&, PanelSize client, Canvas& canvas) {
  fill_rect(canvas, {0, 0, client.width, client.height}, palette::kWhite);
}

}  // namespace panel
