// What the rest of the program uses of the native panel (the UI of native mode): its entry,
// one docking step, its window and the messages posted to it.
#pragma once
#include <windows.h>

#include <atomic>

#include "common/clock.h"

namespace panel {

inline constexpr UINT WM_PANEL_SHOW = WM_APP + 21;
inline constexpr UINT WM_PANEL_HIDE = WM_APP + 22;

// The native panel's window; null until its UI thread has created it, then fixed.
extern std::atomic<HWND> PANEL_HWND;

// Starts the panel's thread on first use and asks it to show itself (in front when `focus`).
void show_native_panel(bool focus);
// One docking step of the native panel beside the chat window, on the calling thread.
void follow_chat_window();
// Asks the panel to hide, waiting up to 2 s (25 ms apart) for its window to exist.
void hide_native_panel(const vel::Clock& clock);

}  // namespace panel
