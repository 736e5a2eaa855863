// The dialogs' ports over the panel window and the routines.
#include "panel/panel_dialogs_win.h"

#include "panel/inline_edit_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_routines.h"
#include "panel/panel_toast_win.h"
#include "panel/panel_window_win.h"

namespace panel {

// Builds the DialogPorts that tie the dialog routines to the real panel. The window calls are
// wrapped in small functions, while the data file and server members are copied from
// panel_routines() at the time of the call. A set of ports already made therefore does not follow
// later changes to the routines.
DialogPorts panel_dialog_ports() {
  const PanelRoutines& r = panel_routines();
  DialogPorts p;
  p.commit_inline_edit = [] { commit_inline_edit(); };
  p.hide_inline_edits = [] { hide_inline_edits(); };
  p.toast = [](std::string_view text) { show_toast(text); };
  p.confirm = [](std::string_view question) { return confirm_box(question); };
  p.save = r.save_panel_data;
  p.repaint = repaint_panel;
  p.now = [] { return std::chrono::system_clock::now(); };
  p.save_reply_on_server = r.save_reply_on_server;
  p.create_category_on_server = r.create_category_on_server;
  p.delete_category_on_server = r.delete_category_on_server;
  p.create_team_member = r.create_team_member;
  p.delete_team_member = r.delete_team_member;
  p.resync_later = r.resync_later;
  return p;
}

}  // namespace panel
