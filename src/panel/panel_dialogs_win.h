// The dialogs' and deletions' ports on the real panel: the inline edits, the toast and the
// question box, the window's repaint, the system clock and the program's routines.
#pragma once
#include "panel/panel_dialogs.h"

namespace panel {

DialogPorts panel_dialog_ports();

}  // namespace panel
