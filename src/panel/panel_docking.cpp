// The docking position, the docking step and the event filter.
#include "panel/panel_docking.h"

#include <algorithm>
#include <limits>

namespace panel {

namespace {

int32_t to_i32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void collapse(const DockPorts& p) {
  if (!p.panel_visible()) return;
  p.hide_inline_edits();
  p.hide_panel();
  p.mark_collapsed_by_snap();
  if (!p.has_app()) return;
  p.set_ball_state();
  p.show_ball();
}

}  // namespace

PanelPoint dock_position(const PanelRect& chat, const PanelRect& panel, const PanelRect& wa, double dpi) {
  // Sums in 64 bits, so that no window far out at the edge of the coordinate range wraps round.
  const int64_t gap = scale_px(kDockGapPx, dpi);
  const int64_t width = int64_t{panel.right} - panel.left;
  int64_t x = chat.right + gap + width <= wa.right ? chat.right + gap : chat.left - gap - width;
  if (x + width > wa.right) x = wa.right - width;
  if (x < wa.left) x = wa.left;

  const int64_t fit = std::max<int64_t>(std::min<int64_t>(int64_t{panel.bottom} - panel.top,
                                                          int64_t{chat.bottom} - chat.top),
                                        scale_px(kDockMinHeightPx, dpi));
  const int64_t y = chat.top + fit <= wa.bottom ? chat.top : std::max<int64_t>(wa.bottom - fit, wa.top);
  return {to_i32(x), to_i32(y)};
}

void docking_step(bool snap_on, double dpi, const DockPorts& p) {
  if (!snap_on) return;
  const chat::ChatWindowFound found = p.find_chat_window();
  switch (found.state) {
    case chat::ChatWindowState::NotFound:
      p.set_follow_target(0);
      return;
    case chat::ChatWindowState::MinimisedOrHidden:
      p.set_follow_target(0);
      collapse(p);
      return;
    case chat::ChatWindowState::Snappable:
      break;
  }
  p.set_follow_target(found.window);
  const std::optional<PanelRect> chat = p.chat_rect(found.window);
  if (!chat) return;
  const PanelRect panel = p.panel_rect();
  const PanelPoint to = dock_position(*chat, panel, p.work_area(*chat), dpi);
  if (to.x != panel.left || to.y != panel.top) p.move_panel(to);
}

bool follows_event(chat::WindowId followed, chat::WindowId window, int32_t object_id, int32_t child_id) {
  return object_id == 0 && child_id == 0 && followed != 0 && followed == window;
}

}  // namespace panel
