// The paint's drawing order over the client area.
#include "panel/panel_paint.h"

#include "panel/panel_list_page.h"
#include "panel/panel_title_bar.h"
#include "panel/panel_widgets.h"

namespace panel {

void layout_panel(PanelState& state, PanelSize client, Canvas& canvas, SteadyTime now, const PanelRoutines& routines) {
  fill_rect(canvas, {0, 0, client.width, client.height}, palette::kWhite);
  draw_title_bar(canvas, state, client.width);
  if (state.tab == 0) {
    draw_list_page(canvas, state, client);
  } else {
    // The toolbox's own content has no painter yet: its page keeps the tab bar and the footer.
    draw_tab_bar(canvas, state, client.width, px(canvas, kTitleBarPx));
    draw_footer(canvas, state, client.width, client.height);
  }
  if (state.manage_open) {
    // The page is opaque below the title bar: a press there that hits none of its own
    // controls must not reach the list drawn underneath.
    record_region(canvas, PanelAction::plain(ActionKind::Block),
                  {0, px(canvas, kTitleBarPx), client.width, client.height});
    if (routines.paint_manage_page) routines.paint_manage_page(canvas, state, client);
  }
  draw_toast(canvas, state, client, now);
}

}  // namespace panel
