// What the native panel's actions reach in the rest of the program: the data file, the resync,
// the server's changes behind the dialogs and deletions, the management page's export, import,
// clear-all and log-out, the site and the log-in window, filled into the panel's routines at
// start-up.
#pragma once
#include "panel/panel_routines.h"

namespace app {

void fill_panel_actions(panel::PanelRoutines& routines, shell::App& application);

}  // namespace app
