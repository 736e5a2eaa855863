// The management page's export and import of scripts wired to the panel window's file dialog,
// boxes and toast, the files, the national code page and the import's worker.
#pragma once
#include "library/script_transfer.h"
#include "panel/panel_routines.h"

namespace app {

// The routines as the program fills them (tests replace a member or two and run the steps).
library::ExportRoutines export_routines();
library::ImportRoutines import_routines();

// The two tiles' routines, each running its steps over the panel's library.
void fill_script_transfer(panel::PanelRoutines& routines);

}  // namespace app
