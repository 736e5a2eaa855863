// The window-event hook on the real desktop, installed on a thread whose message loop delivers
// its events.
#pragma once
#include <windows.h>

#include "common/handle_win.h"
#include "docking/chat_event_hook.h"

namespace docking {

// Installs the hook on the calling thread for minimise to location-change events of other
// processes, reaching `routines` from the callback on this thread; the thread's message loop
// delivers the events. Empty when the hook cannot be installed. The hook must be removed on the
// same thread, and at most one lives per thread.
vel::UniqueWinEventHook install_chat_event_hook(ChatEventRoutines routines);

}  // namespace docking
