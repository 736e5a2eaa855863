// Docking the native panel beside the chat window: where it goes (6 px right of the chat window,
// or left of it when the right has no room, top edges level, kept within the work area of the
// chat window's monitor), one docking step over the reads and effects of its ports (dock, forget
// the chat window, or collapse into the ball), and which window events ask for a step.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "chat/chat_finder.h"
#include "panel/panel_style.h"

namespace panel {

// Logical pixels, scaled by the panel's DPI: the gap between the chat window and the panel, and
// the smallest height the vertical fit counts with.
inline constexpr int kDockGapPx = 6;
inline constexpr int kDockMinHeightPx = 360;

// The panel's top-left beside `chat` (window rectangles in screen pixels). The panel keeps its
// own size; the height the fit counts with is the smaller of the two windows' heights, at least
// the minimum, so a short chat window does not push a tall panel up off its level.
PanelPoint dock_position(const PanelRect& chat, const PanelRect& panel, const PanelRect& work_area, double dpi);

// A monitor: its whole area and the work area the panel is kept within.
struct MonitorArea {
  PanelRect bounds;
  PanelRect work;
};
// The work area of the monitor that holds the largest part of `chat`, else of the one nearest to
// it (the first of equals), as the system picks a window's monitor; none without monitors.
std::optional<PanelRect> work_area_for(const PanelRect& chat, const std::vector<MonitorArea>& monitors);

// What a docking step reads and does; the Win32 side fills it. Every member is required.
struct DockPorts {
  std::function<chat::ChatWindowFound()> find_chat_window;
  std::function<void(chat::WindowId)> set_follow_target;  // 0 forgets it
  // Collapsing.
  std::function<bool()> panel_visible;
  std::function<void()> hide_inline_edits;      // the shown edit's text kept in its field
  std::function<void()> hide_panel;             // hidden, and no longer marked shown
  std::function<void()> mark_collapsed_by_snap;
  std::function<bool()> has_app;                // the panel knows the application
  std::function<void()> set_ball_state;         // BallState on, when it is registered
  std::function<void()> show_ball;              // the ball asked to show, or the log line
  // Docking.
  std::function<std::optional<PanelRect>(chat::WindowId)> chat_rect;  // none: no longer a window
  std::function<PanelRect()> panel_rect;
  std::function<PanelRect(const PanelRect& chat)> work_area;  // of the monitor nearest the chat window
  std::function<void(PanelPoint)> move_panel;  // position only: no size, z order or visibility
};

// One docking step: nothing while docking is off; no chat window forgets the followed one; a
// minimised or hidden one forgets it and collapses a shown panel into the ball; a usable one is
// followed and the panel moved beside it, only when its position changes.
void docking_step(bool snap_on, double dpi, const DockPorts& ports);

// A location change asks for a step only for the followed window itself (object and child 0).
bool follows_event(chat::WindowId followed, chat::WindowId window, int32_t object_id, int32_t child_id);

}  // namespace panel
