// The panel's actions wired to the library, the session's end and the screen switch.
#include "app/panel_actions.h"

#include <windows.h>

#include "app/screen_switch.h"
#include "app/script_transfer.h"
#include "library/clear_and_logout.h"
#include "library/cloud_edits.h"
#include "library/cloud_sync.h"
#include "library/panel_client.h"
#include "library/panel_data_file.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_state.h"
#include "panel/panel_toast_win.h"
#include "panel/panel_window_win.h"

namespace app {

namespace {

// Connects the panel's actions to the library and to the screen switch. fill_panel_actions stores
// a routine for each action in the panel's table. Two of them, clear_all and log_out, gather
// callbacks and a LibraryResetTarget built from the panel's state, then leave the sequence of
// steps to the library. Saves asked for by the panel and those made while clearing both go through
// save_and_tell, so they share one record of failures.
library::LibraryResetTarget reset_target(panel::PanelState& s) {
  return {s.model, s.logged_in, s.account, s.sub_accounts, s.manage_open, s.last_pull};
}

bool ask(const std::string& question) { return panel::confirm_box(question); }

// Saves the panel's library, and tells the user when saving starts to fail and when it works
// again. Saves run on the panel's UI thread only, which so owns the run of failures.
void save_and_tell(shell::App* app, const panel::PanelModel& model) {
  // Static because a notice depends on how earlier saves went: an object made anew for each call
  // could not tell a first failure from a repeated one, or a recovery from an ordinary success.
  static library::SaveNotices notices;
  if (auto notice = notices.after(library::save_panel_data(app, model))) panel::show_toast(*notice);
}

void clear_all(panel::PanelState& s) {
  library::ClearRoutines r;
  r.confirm = ask;
  r.toast = [](const std::string& text) { panel::show_toast(text); };
  // The callback refers to s instead of copying it, so it saves the model as it stands when the
  // library calls it, after whatever has been cleared by then.
  r.save = [&s] { save_and_tell(panel::panel_app_handle(), s.model); };
  r.repaint = panel::repaint_panel;
  r.delete_on_server = library::delete_all_replies_on_server;
  library::LibraryResetTarget t = reset_target(s);
  library::clear_all_scripts(t, r);
}

void log_out(panel::PanelState& s) {
  library::LogoutRoutines r;
  r.confirm = ask;
  r.app = panel::panel_app_handle();
  r.end_session = library::end_panel_session;
  r.hide_inline_edits = [] { panel::hide_inline_edits(); };
  r.hide_panel = [] {
    // The handle is null while no panel window exists; the visible flag is cleared in either case,
    // so it cannot stay set after a log-out.
    if (HWND h = panel::PANEL_HWND.load()) ShowWindow(h, SW_HIDE);
    panel::PANEL_VISIBLE.store(false);
  };
  r.enter_logged_out_ui = enter_logged_out_ui;
  library::LibraryResetTarget t = reset_target(s);
  library::logout_from_panel(t, r);
}

}  // namespace

void fill_panel_actions(panel::PanelRoutines& r, shell::App& application) {
  // The save routine keeps this pointer after the function returns, so the application object must
  // outlive every use of the routines.
  shell::App* a = &application;
  r.save_panel_data = [a](const panel::PanelModel& model) { save_and_tell(a, model); };
  r.resync_later = [] { library::resync_later(); };
  r.delete_reply_on_server = library::delete_reply_on_server;
  r.save_reply_on_server = [](std::string local_id, std::optional<int64_t> cloud_id, std::string title,
                              std::string content, int64_t category_id) {
    library::save_reply_on_server(std::move(local_id), cloud_id, title, content, category_id);
  };
  r.create_category_on_server = [](std::string name, std::string group) {
    library::create_category_on_server(name, group);
  };
  r.delete_category_on_server = library::delete_category_on_server;
  r.create_team_member = library::create_sub_account;
  fill_script_transfer(r);
  r.clear_all_scripts = clear_all;
  r.logout = log_out;
  r.open_site_page = library::open_site_page;
  r.show_login_window = show_login_window;
}

}  // namespace app
