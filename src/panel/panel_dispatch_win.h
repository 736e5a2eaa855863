// The dispatcher on the real panel: its ports filled with the chat window's delivery, the boxes
// and toasts, the program's routines, the shared docking flag and the panel window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "panel/panel_action.h"
#include "panel/panel_dispatch.h"

namespace panel {

DispatchPorts panel_dispatch_ports();
// The time and pointer position (in the panel's client area) of the message being handled.
PressMoment message_moment();
// Performs the action on the panel's state; `moment` is that of the message that produced it.
// Nothing before the state exists. No repaint: the caller does it.
void dispatch_panel_action(PanelAction action, PressMoment moment);

}  // namespace panel
