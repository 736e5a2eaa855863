// The docking placement rules over plain rectangles.
#include "docking/dock_geometry.h"

#include <cstdlib>
#include <limits>

namespace docking {

// Plain arithmetic on rectangles handed in by the caller. The centre of the chat frame picks a
// monitor, whose right edge limits the panel, and the panel's place is the chat frame's top right
// corner less the panel's own offset. plan_dock_move, snap_target and placement_wanted each
// compute that place themselves, so a change to the formula must reach all three.
std::optional<shell::MonitorInfo> monitor_at_point(std::span<const shell::MonitorInfo> monitors, int x, int y) {
  for (const shell::MonitorInfo& m : monitors) {
    const shell::Rect& b = m.bounds;
    // With monitors spanning 0 to 1920 and 1920 to 3840, x = 1920 belongs to the second alone.
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return m;
  }
  return std::nullopt;
}

namespace {

// The monitor holding the centre of the chat frame.
std::optional<shell::MonitorInfo> chat_monitor(std::span<const shell::MonitorInfo> monitors, const chat::Frame& chat) {
  // Sums in 64 bits: frames near the edges of the coordinate range must not wrap.
  const int64_t cx = (int64_t{chat.left} + chat.right) / 2;
  const int64_t cy = (int64_t{chat.top} + chat.bottom) / 2;
  return monitor_at_point(monitors, clamp_to_i32(cx), clamp_to_i32(cy));
}

}  // namespace

int dock_right_edge(std::span<const shell::MonitorInfo> monitors, const chat::Frame& chat) {
  if (auto m = chat_monitor(monitors, chat)) return m->bounds.right;
  return kFallbackRightEdge;
}

int clamp_to_i32(int64_t value) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return static_cast<int>(value < lo ? lo : value > hi ? hi : value);
}

DockMove plan_dock_move(const chat::Frame& chat, chat::FrameOffset panel_offset, shell::Size panel, int right_edge,
                        std::optional<shell::Point> panel_now) {
  const int64_t x = int64_t{chat.right} - panel_offset.dx;
  // With chat.right 1500, dx 8 and a width of 400 the panel ends at 1892 and fits 1920; with
  // chat.right 1600 it would end at 1992, so fits stays false.
  if (x + panel.width > right_edge) return {};
  DockMove move{true, std::nullopt};
  if (!panel_now) return move;
  const int64_t y = int64_t{chat.top} - panel_offset.dy;
  // Either axis is enough: 2 pixels off stays put, 3 pixels off sets both coordinates.
  if (std::llabs(panel_now->x - x) > 2 || std::llabs(panel_now->y - y) > 2)
    move.move_to = shell::Point{clamp_to_i32(x), clamp_to_i32(y)};
  return move;
}

shell::Point snap_target(const chat::Frame& chat, chat::FrameOffset panel_offset, int panel_width, int right_edge) {
  const int64_t right_side = int64_t{chat.right} - panel_offset.dx;
  // Ending exactly on the edge still counts as fitting, as in plan_dock_move.
  const int64_t x = right_side + panel_width <= right_edge ? right_side : int64_t{chat.left} - panel_width;
  return {clamp_to_i32(x), clamp_to_i32(int64_t{chat.top} - panel_offset.dy)};
}

bool placement_wanted(const chat::Frame& chat, chat::FrameOffset panel_offset, bool panel_visible,
                      shell::Point panel_now, bool z_due) {
  if (!panel_visible || z_due) return true;
  // Same place and tolerance as plan_dock_move; a tighter test here would keep requesting
  // placements that move nothing.
  const int64_t x = int64_t{chat.right} - panel_offset.dx;
  const int64_t y = int64_t{chat.top} - panel_offset.dy;
  return std::llabs(panel_now.x - x) > 2 || std::llabs(panel_now.y - y) > 2;
}

bool monitors_due(const MonitorMemory& memory, const chat::Frame& chat, std::chrono::steady_clock::time_point now) {
  // An empty list is due again at once, since no monitor in it can hold the centre.
  return !memory.read || now - memory.at >= std::chrono::seconds(1) || !chat_monitor(memory.monitors, chat);
}

bool z_order_due(const ZOrderMemory& memory, chat::WindowId chat, chat::WindowId foreground,
                 std::chrono::steady_clock::time_point now) {
  return !memory.placed || memory.chat != chat || memory.foreground != foreground ||
         now - memory.at >= std::chrono::seconds(1);
}

}  // namespace docking
