// The paint's drawing order over the client area.
#include "panel/panel_paint.h"

#include "panel/panel_ai_page.h"
#include "panel/panel_dialog_box.h"
#include "panel/panel_list_page.h"
#include "panel/panel_options.h"
#include "panel/panel_title_bar.h"

namespace panel {

void layout_panel(PanelState& state, PanelSize client, Canvas& canvas, SteadyTime now, const PanelRoutines& routines) {
  fill_rect(canvas, {0, 0, client.width, client.height}, palette::kWhite);
  draw_title_bar(canvas, state, client.width);
  if (state.tab == 0) {
    draw_list_page(canvas, state, client);
  } else {
    draw_ai_page(canvas, state, client);
  }
  if (state.manage_open) {
    // The page is opaque below the title bar: a press there that hits none of its own
    // controls must not reach the list drawn underneath.
    record_region(canvas, PanelAction::plain(ActionKind::Block),
                  {0, px(canvas, kTitleBarPx), client.width, client.height});
    if (routines.paint_manage_page) routines.paint_manage_page(canvas, state, client);
  }
  draw_dialog(canvas, state, client);
  if (state.option_open) draw_option_list(canvas, state, client.height);
  draw_toast(canvas, state, client, now);
}

}  // namespace panel
