// The paint pass on GDI.
#include "panel/panel_paint_win.h"

#include "panel/dialog_focus.h"
#include "panel/inline_edit_win.h"
#include "panel/panel_action.h"
#include "panel/panel_paint.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

void paint_panel(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  PanelState* state = PANEL_STATE.get();
  PanelWindowParts* parts = panel_window_parts();
  if (!dc || !state || !parts) {
    EndPaint(hwnd, &ps);
    return;
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  const PanelSize size{client.right, client.bottom};
  // The buffer is kept from pass to pass and made anew only for another client size.
  if (!parts->back.dc() || state->back_size != size) {
    parts->back.rebuild(dc, size.width, size.height);
    state->back_size = size;
  }

  Canvas canvas;
  canvas.dpi = state->dpi;
  canvas.hovered = begin_region_list(HIT_REGIONS, HOVER_REGION.load());
  canvas.measure = gdi_text_measure(parts->back.dc(), parts->fonts);
  layout_panel(*state, size, canvas, std::chrono::steady_clock::now(), panel_routines());
  run_canvas(parts->back.dc(), canvas.ops, parts->fonts);
  HIT_REGIONS = std::move(canvas.regions);

  BitBlt(dc, 0, 0, size.width, size.height, parts->back.dc(), 0, 0, SRCCOPY);
  EndPaint(hwnd, &ps);
  // A dialog just opened: its first field drawn, the edit goes over it and takes the keys.
  if (std::optional<WaitingEdit> waiting = take_waiting_edit(*state, HIT_REGIONS)) {
    open_inline_edit(waiting->field, waiting->at);
  }
}

}  // namespace panel
