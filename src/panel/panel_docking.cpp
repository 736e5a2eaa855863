// The docking position, the docking step and the event filter.
#include "panel/panel_docking.h"

#include <algorithm>
#include <limits>

namespace panel {

namespace {

// Works out the panel's place and runs the docking step purely over ports, so no window is touched
// here directly. A step finds the chat window, sets or clears the follow target, and then stops,
// collapses the panel, or computes a position and moves there. That target is what follows_event
// compares later events with, so clearing it also silences them. Coordinates are summed in 64 bits
// and clamped to 32 only on return.
int32_t to_i32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void collapse(const DockPorts& p) {
  // Makes repeated steps harmless: hide_panel also clears the shown mark, so while the chat window
  // stays minimised the next step ends here.
  if (!p.panel_visible()) return;
  p.hide_inline_edits();
  p.hide_panel();
  p.mark_collapsed_by_snap();
  // Without the application the panel is still hidden and marked as collapsed, but no ball is
  // asked for.
  if (!p.has_app()) return;
  p.set_ball_state();
  p.show_ball();
}

// How far apart two rectangles are along one axis: 0 when they overlap on it.
int64_t gap_between(int64_t a_low, int64_t a_high, int64_t b_low, int64_t b_high) {
  // For 0..100 and 130..200 the candidates are 0, 30 and -200, giving 30.
  return std::max<int64_t>({0, b_low - a_high, a_low - b_high});
}

int64_t overlap(const PanelRect& a, const PanelRect& b) {
  const int64_t w = std::min<int64_t>(a.right, b.right) - std::max<int64_t>(a.left, b.left);
  const int64_t h = std::min<int64_t>(a.bottom, b.bottom) - std::max<int64_t>(a.top, b.top);
  // Both sides must be positive: for rectangles apart on both axes, -10 times -20 would otherwise
  // count as an area of 200.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<PanelRect> work_area_for(const PanelRect& chat, const std::vector<MonitorArea>& monitors) {
  const MonitorArea* best = nullptr;
  int64_t best_overlap = 0;
  for (const MonitorArea& m : monitors) {
    const int64_t o = overlap(chat, m.bounds);
    // Strictly greater, so the first of equals wins and a monitor without overlap is not chosen
    // here.
    if (o > best_overlap) {
      best = &m;
      best_overlap = o;
    }
  }
  if (best) return best->work;
  int64_t best_distance = 0;
  for (const MonitorArea& m : monitors) {
    const int64_t dx = gap_between(chat.left, chat.right, m.bounds.left, m.bounds.right);
    const int64_t dy = gap_between(chat.top, chat.bottom, m.bounds.top, m.bounds.bottom);
    // Squared distance orders the monitors just as the real one would, without a root.
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < best_distance) {
      best = &m;
      best_distance = d;
    }
  }
  if (best) return best->work;
  return std::nullopt;
}

PanelPoint dock_position(const PanelRect& chat, const PanelRect& panel, const PanelRect& wa, double dpi) {
  // Sums in 64 bits, so that no window far out at the edge of the coordinate range wraps round.
  const int64_t gap = scale_px(kDockGapPx, dpi);
  const int64_t width = int64_t{panel.right} - panel.left;
  // With a gap of 6, a panel 300 wide and a work area ending at 1920, a chat window at 100..900
  // puts the panel at 906. One at 1000..1800 would need 2106, so the panel goes left, to 694.
  int64_t x = chat.right + gap + width <= wa.right ? chat.right + gap : chat.left - gap - width;
  if (x + width > wa.right) x = wa.right - width;
  // Checked last, so a panel wider than the work area keeps its left edge inside.
  if (x < wa.left) x = wa.left;

  const int64_t fit = std::max<int64_t>(std::min<int64_t>(int64_t{panel.bottom} - panel.top,
                                                          int64_t{chat.bottom} - chat.top),
                                        scale_px(kDockMinHeightPx, dpi));
  // A chat window from 500 to 1200 beside a taller panel gives a fit of 700; with the work area
  // ending at 1040, the top moves up to 340.
  const int64_t y = chat.top + fit <= wa.bottom ? chat.top : std::max<int64_t>(wa.bottom - fit, wa.top);
  return {to_i32(x), to_i32(y)};
}

void docking_step(bool snap_on, double dpi, const DockPorts& p) {
  if (!snap_on) return;
  const chat::ChatWindowFound found = p.find_chat_window();
  switch (found.state) {
    case chat::ChatWindowState::NotFound:
      // The panel stays where it is; only a minimised or hidden chat window collapses it.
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
  // An unchanged position causes no window call.
  if (to.x != panel.left || to.y != panel.top) p.move_panel(to);
}

bool follows_event(chat::WindowId followed, chat::WindowId window, int32_t object_id, int32_t child_id) {
  // The test against 0 keeps a forgotten target from matching an event that carries no window.
  return object_id == 0 && child_id == 0 && followed != 0 && followed == window;
}

}  // namespace panel
