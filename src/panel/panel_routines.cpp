// The one copy of the panel's routines.
#include "panel/panel_routines.h"

namespace panel {

namespace {

PanelRoutines g_routines;  // written before the panel's thread starts

}  // namespace

void set_panel_routines(PanelRoutines routines) { g_routines = std::move(routines); }
const PanelRoutines& panel_routines() { return g_routines; }

}  // namespace panel
