// The native panel's docking on Win32: the chat window it follows, the docking step on the
// panel's UI thread, and the location-change hook's callback.
#pragma once
#include <windows.h>

#include <atomic>

#include "panel/panel_docking.h"

namespace panel {

// The chat window the last docking step docked to; null when it found none or a minimised or
// hidden one. Written only by the step (by exchange), read by the hook's callback.
extern std::atomic<HWND> FOLLOW_TARGET_HWND;

// The docking ports on the real desktop: the chat-window finder, the panel window, the ball
// and the shared ball flag.
DockPorts panel_docking_ports();
// One docking step on the panel's UI thread; nothing before the state exists.
void run_docking_step();
// The monitors changed (resolution, arrangement, the taskbar's place): the next step reads them
// anew. Until then a step uses the monitors it read last, since reading them costs more than the
// rest of a step. UI thread only.
void forget_monitors();

// The callback of the out-of-context hook for location changes of other processes' windows:
// a move or resize of the followed chat window posts WM_PANEL_FOLLOW, so the step runs at once
// on the panel's thread.
void CALLBACK on_panel_follow_event(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object_id, LONG child_id,
                                    DWORD event_thread, DWORD event_time);

}  // namespace panel
