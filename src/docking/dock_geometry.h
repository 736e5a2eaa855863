// Where the floating panel goes beside the chat window: the chat window's monitor, the panel's
// target position with its frame correction and the 2-pixel tolerance, the placement to the left
// for a one-off snap, and when the monitor list and the panel's Z order are due again. Physical
// pixels throughout.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "chat/chat_finder.h"
#include "shell/window_options.h"

namespace docking {

// Used as the right edge when the monitors cannot be listed or none holds the chat window.
inline constexpr int kFallbackRightEdge = 1920;

// The first monitor whose bounds contain the point (left and top edges inclusive).
std::optional<shell::MonitorInfo> monitor_at_point(std::span<const shell::MonitorInfo> monitors, int x, int y);
// The right edge of the monitor holding the centre of the chat frame.
int dock_right_edge(std::span<const shell::MonitorInfo> monitors, const chat::Frame& chat);

int clamp_to_i32(int64_t value);

struct DockMove {
  bool fits = false;                     // the panel fits right of the chat window on its monitor
  std::optional<shell::Point> move_to;   // set only when the panel is off by more than 2 pixels
};
// The docking loop's placement: flush right of the chat frame, the panel's own invisible frame
// (`panel_offset`) taken off; never moved when it would cross the monitor's right edge, and not
// moved when its position is unknown or already within 2 pixels.
DockMove plan_dock_move(const chat::Frame& chat, chat::FrameOffset panel_offset, shell::Size panel, int right_edge,
                        std::optional<shell::Point> panel_now);
// The one-off snap: right of the chat window when it fits, else left of it.
shell::Point snap_target(const chat::Frame& chat, chat::FrameOffset panel_offset, int panel_width, int right_edge);

// The monitor list as the docking loop last read it. Listing the monitors is one of the costliest
// reads of a pass, and the list changes only with the display set-up, so a pass that follows a
// dragged chat window reuses the list read shortly before.
struct MonitorMemory {
  std::vector<shell::MonitorInfo> monitors;
  bool read = false;
  std::chrono::steady_clock::time_point at{};
};
// Due on the first pass, a second after the last read, and whenever the chat frame's centre lies
// on none of the remembered monitors (one that came since, say): the list is then read afresh.
bool monitors_due(const MonitorMemory& memory, const chat::Frame& chat, std::chrono::steady_clock::time_point now);

// Whether a docking pass hands a placement to the thread that owns the panel: when the panel is
// hidden, more than 2 pixels from its place right of the chat frame (whether it fits there is the
// placement's to decide), or its Z order is due. A pass beside a still chat window asks for none.
bool placement_wanted(const chat::Frame& chat, chat::FrameOffset panel_offset, bool panel_visible,
                      shell::Point panel_now, bool z_due);

// The last time the panel was put just behind the chat window.
struct ZOrderMemory {
  bool placed = false;
  chat::WindowId chat = 0;
  chat::WindowId foreground = 0;
  std::chrono::steady_clock::time_point at{};
};
// Due on the first placement, when the chat or the foreground window changed, or after a second.
bool z_order_due(const ZOrderMemory& memory, chat::WindowId chat, chat::WindowId foreground,
                 std::chrono::steady_clock::time_point now);

}  // namespace docking
