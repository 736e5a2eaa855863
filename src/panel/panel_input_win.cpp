// Mouse, wheel and keys of the panel window over the pure rules.
#include "panel/panel_input_win.h"

#include <windowsx.h>

#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_dispatch_win.h"
#include "panel/panel_keys.h"
#include "panel/panel_pointer.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

namespace {

void end_drag(PanelState& s, bool release) {
  if (!s.dragging) return;
  s.dragging = false;
  if (release) ReleaseCapture();
}

LPCWSTR system_cursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::IBeam:
      return IDC_IBEAM;
    case CursorShape::Hand:
      return IDC_HAND;
    case CursorShape::Arrow:
      break;
  }
  return IDC_ARROW;
}

}  // namespace

LRESULT on_set_cursor(HWND hwnd) {
  POINT at{};
  GetCursorPos(&at);
  RECT window{};
  GetWindowRect(hwnd, &window);
  SetCursor(LoadCursorW(nullptr, system_cursor(cursor_at(HIT_REGIONS, at.x - window.left, at.y - window.top))));
  return TRUE;
}

LRESULT on_mouse_move(HWND hwnd, WPARAM wp, LPARAM lp) {
  PanelState* s = PANEL_STATE.get();
  if (!s) return 0;
  const int32_t x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  if (s->dragging) {
    // The button went up where we could not see it (the capture was lost without a note):
    // a move with no button held ends the drag instead of dragging the window along.
    if (!(wp & MK_LBUTTON)) {
      end_drag(*s, true);
      return 0;
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    const int32_t dx = x - s->drag_origin.x, dy = y - s->drag_origin.y;
    if (dx != 0 || dy != 0)
      SetWindowPos(hwnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  const std::ptrdiff_t before = HOVER_REGION.load();
  const std::ptrdiff_t now = hover_at(HIT_REGIONS, x, y);
  HOVER_REGION.store(now);
  if (now != before) repaint_panel();
  return 0;
}

LRESULT on_left_down(HWND hwnd, LPARAM lp) {
  PanelState* s = PANEL_STATE.get();
  if (!s) return 0;
  const int32_t x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  const Press press = plan_press(HIT_REGIONS, x, y, s->dpi);
  switch (press.kind) {
    case Press::OpenEdit:
      open_inline_edit(press.action.text(), press.rect);
      break;
    case Press::Dispatch:
      // The typed text is in the form before the action reads it.
      hide_inline_edits();
      // The press's own place, as the message carries it.
      dispatch_panel_action(press.action, PressMoment{static_cast<uint32_t>(GetMessageTime()), {x, y}});
      // The rows may have changed: paint them before the next press is read against them.
      repaint_panel_now();
      break;
    case Press::Swallow:
      break;
    case Press::StartDrag:
      hide_inline_edits();
      s->dragging = true;
      s->drag_origin = {x, y};
      SetCapture(hwnd);
      break;
    case Press::Blank:
      hide_inline_edits();
      break;
  }
  return 0;
}

LRESULT on_left_up() {
  if (PanelState* s = PANEL_STATE.get()) end_drag(*s, true);
  return 0;
}

LRESULT on_capture_changed() {
  if (PanelState* s = PANEL_STATE.get()) end_drag(*s, false);
  return 0;
}

LRESULT on_wheel(WPARAM wp) {
  PanelState* s = PANEL_STATE.get();
  if (s && apply_wheel(*s, static_cast<int16_t>(HIWORD(wp)), s->dpi)) repaint_panel();
  return 0;
}

LRESULT on_panel_key(WPARAM key, bool shift) {
  PanelState* s = PANEL_STATE.get();
  if (!s) return 0;
  KeyPorts ports;
  ports.dispatch = [](PanelAction action) {
    dispatch_panel_action(std::move(action), message_moment());
  };
  ports.hide_window = [] {
    if (HWND h = PANEL_HWND.load()) ShowWindow(h, SW_HIDE);
  };
  ports.hide_inline_edits = [] { hide_inline_edits(); };
  if (handle_panel_key(*s, static_cast<uint32_t>(key), ports, shift)) repaint_panel_now();
  return 0;
}

}  // namespace panel
