// The window-event hook thread: chat windows that move, minimise, show or hide wake docking.
#pragma once
#include <atomic>

namespace docking {

// The hook thread: a WinEvent hook for minimise to location-change events of other processes;
// a chat window's event sets `wake`. Ends when its message loop is told to quit, or at once
// when the hook cannot be installed (false).
bool win_event_watch_loop(std::atomic<bool>* wake);

}  // namespace docking
