// The export's and the import's routines on the panel window and the system.
#include "app/script_transfer.h"

#include "library/file_dialog_win.h"
#include "library/script_files_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_state.h"
#include "panel/panel_toast_win.h"

namespace app {

namespace {

// Connects the library's script export and import steps to the panel's dialog, boxes and toast and
// to the file functions. The two callbacks set on the panel build a new set of routines on each
// run and pass it on with the state's model, so a run leaves no wiring behind for the next. The
// dialog loads the panel's window handle when it is opened, so the routines can be filled before
// that window exists.
std::optional<std::string> panel_file_dialog(bool save, std::string_view default_name) {
  return library::file_dialog(panel::PANEL_HWND.load(), save, default_name);
}

void warn(std::string_view text) { panel::warn_box(text); }
void toast(std::string_view text) { panel::show_toast(text); }

}  // namespace

library::ExportRoutines export_routines() {
  library::ExportRoutines r;
  r.file_dialog = panel_file_dialog;
  r.write_file = library::write_script_file;
  r.warn = warn;
  r.toast = toast;
  return r;
}

library::ImportRoutines import_routines() {
  library::ImportRoutines r;
  r.file_dialog = panel_file_dialog;
  r.read_file = library::read_script_file;
  r.national = library::national_to_utf8;
  r.warn = warn;
  r.confirm = [](std::string_view question) { return panel::confirm_box(question); };
  r.toast = toast;
  r.start = library::import_on_server;
  return r;
}

void fill_script_transfer(panel::PanelRoutines& r) {
  r.export_scripts_csv = [](panel::PanelState& s) { library::export_scripts_csv(s.model, export_routines()); };
  r.import_scripts_file = [](panel::PanelState& s) { library::import_scripts_file(s.model, import_routines()); };
}

}  // namespace app
