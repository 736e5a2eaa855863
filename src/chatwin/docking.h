// Docking the floating panel beside the chat window: the loop's process-wide flags, the docking
// thread and the window-event hook thread, and the one-off snap of the page command.
#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "chatwin/clock.h"
#include "shell/app.h"

namespace chatwin {

// The panel was collapsed into the ball by docking (the chat window went away), so docking may
// bring it back. Cleared by every path that shows or collapses the panel by hand, and by log-out.
inline std::atomic<bool> COLLAPSED_BY_SNAP{false};
// The loop has already reacted to the chat window being minimised or hidden. Starts true, so a
// chat window that is minimised at start-up collapses nothing until one has been docked to.
inline std::atomic<bool> CHAT_HIDDEN_NOTED{true};

// The docking thread; never returns. `wake` is set by the hook when a chat window changed.
void snap_follow_loop(shell::App* app, std::atomic<bool>* wake);
// The same loop with its clock given, ending when `stop` becomes true (tests, benchmarks).
void run_snap_loop(shell::App& app, std::atomic<bool>& wake, const Clock& clock, const std::atomic<bool>& stop);

// The hook thread: a WinEvent hook for minimise to location-change events of other processes;
// a chat window's event sets `wake`. Ends when its message loop is told to quit, or at once
// when the hook cannot be installed (false).
bool win_event_watch_loop(std::atomic<bool>* wake);

struct SnapOutcome {
  bool ok = false;   // resolved, with `text`; else rejected with `text`
  std::string text;
};
// Body of the page command `snap_to_wechat`: places the panel once beside the chat window.
SnapOutcome snap_to_wechat(shell::App& app);

}  // namespace chatwin
