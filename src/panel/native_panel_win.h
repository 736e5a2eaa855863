// What the rest of the program uses of the native panel (the UI of native mode): its entry,
// the request for a docking step, its window and the messages posted to it.
#pragma once
#include <windows.h>

#include <atomic>

#include "common/clock.h"
#include "panel/panel_messages.h"

namespace panel {

// The native panel's window; null until its UI thread has created it, then fixed.
extern std::atomic<HWND> PANEL_HWND;

// From any thread: keeps the routines' application handle on the first call, starts the
// panel's UI thread once, waits up to 2 s (25 ms apart) for its window and posts it a show (in
// front when `focus`). Without a window by then, the request is dropped.
void show_native_panel(bool focus);
// From any thread: asks the panel for one docking step beside the chat window, which its own
// UI thread runs (it alone touches the panel's state and windows). Nothing before the panel's
// window exists.
void follow_chat_window();
// Asks the panel to hide, waiting up to 2 s (25 ms apart) for its window to exist.
void hide_native_panel(const vel::Clock& clock);

}  // namespace panel
