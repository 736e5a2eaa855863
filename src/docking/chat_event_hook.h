// The window-event hook thread: chat windows that move, minimise, show or hide wake docking.
#pragma once
#include "common/signal.h"

namespace docking {

// The hook thread: a WinEvent hook for minimise to location-change events of other processes;
// a chat window's event raises `wake`. Ends when its message loop is told to quit, or at once
// when the hook cannot be installed (false).
bool win_event_watch_loop(vel::Signal* wake);

}  // namespace docking
