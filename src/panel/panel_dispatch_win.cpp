// The dispatcher's ports on Win32 and the program's routines.
#include "panel/panel_dispatch_win.h"

#include <windowsx.h>

#include "chat/delivery.h"
#include "docking/panel_flags.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_dialogs_win.h"
#include "panel/panel_options.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_toast_win.h"
#include "shell/app.h"
#include "shell/managed_states.h"

namespace panel {

// Each action gets its own freshly built set of ports: the two-argument dispatch_panel_action
// looks up the panel's state and passes it on with them. The application handle, the docking flag
// and the double-click settings are therefore read at every press, while the window calls load
// PANEL_HWND only when they run. A port whose source is missing stays empty, which the dispatcher
// takes as nothing to do.
DispatchPorts panel_dispatch_ports() {
  const PanelRoutines& r = panel_routines();
  DispatchPorts p;
  p.paste = [](std::string_view text) { return chat::paste_to_wechat(text); };
  p.send = [](std::string_view text) { return chat::send_to_wechat(text); };
  p.set_clipboard = [](std::string_view text) { return chat::clipboard_set_text(text); };
  p.confirm = [](std::string_view question) { return confirm_box(question); };
  p.toast = [](std::string_view text) { show_toast(text); };
  p.save = r.save_panel_data;
  p.resync_later = r.resync_later;
  p.delete_reply_on_server = r.delete_reply_on_server;
  p.export_scripts = r.export_scripts_csv;
  p.import_scripts = r.import_scripts_file;
  p.clear_all_scripts = r.clear_all_scripts;
  p.logout = r.logout;
  p.run_ai_tool = r.run_ai_tool;
  p.open_site_page = r.open_site_page;
  if (shell::App* app = panel_app_handle()) {
    // The routine is tested before it is wrapped: a lambda around an unset one would make the port
    // look filled and fail when called. The lambda keeps a bare pointer to the application, which
    // must outlive the ports.
    if (r.show_login_window) p.show_login_window = [app, show = r.show_login_window] { show(*app); };
    // A null state means the flag is not registered, and store_snap stays empty.
    if (auto* snap = shell::states(*app).get<docking::SnapState>())
      p.store_snap = [snap](bool on) { snap->value.store(on); };
  }
  p.set_topmost = [](bool topmost) {
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the z order changes.
    SetWindowPos(PANEL_HWND.load(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  };
  p.minimise_window = [] { ShowWindow(PANEL_HWND.load(), SW_MINIMIZE); };
  p.hide_window = [] { ShowWindow(PANEL_HWND.load(), SW_HIDE); };
  p.hide_inline_edits = [] { hide_inline_edits(); };
  p.open_category_dialog = [](PanelState& s, std::string group) { open_category_dialog(s, std::move(group), {}); };
  p.save_script_dialog = [](PanelState& s, std::optional<std::string> id) {
    save_script_dialog(s, std::move(id), panel_dialog_ports());
  };
  p.save_category_dialog = [](PanelState& s, std::optional<std::string> id) {
    save_category_dialog(s, std::move(id), panel_dialog_ports());
  };
  p.submit_sub_account_dialog = [](PanelState& s) { submit_sub_account_dialog(s, panel_dialog_ports()); };
  p.delete_category = [](PanelState& s, std::string id) { delete_category(s, id, panel_dialog_ports()); };
  p.delete_sub_account = [](PanelState& s, int64_t id) { delete_sub_account(s, id, panel_dialog_ports()); };
  // The list opens on its field as the last paint drew it.
  p.open_option_list = [](PanelState& s, std::string field) { open_option_list(s, field, HIT_REGIONS); };
  p.pick_option = [](PanelState& s, std::string value) { pick_option(s, std::move(value)); };
  p.double_click_ms = GetDoubleClickTime();
  p.double_click_size = {GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK)};
  return p;
}

PressMoment message_moment() {
  const DWORD pos = GetMessagePos();
  // The position is two signed 16-bit screen coordinates packed together. These macros keep the
  // sign, so a pointer 10 pixels left of the primary monitor (low word 0xFFF6) reads as -10 and
  // not 65526.
  POINT at{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  if (HWND h = PANEL_HWND.load()) ScreenToClient(h, &at);
  // GetMessageTime returns a signed value; unsigned, it wraps cleanly and differences stay right
  // across the wrap.
  return {static_cast<uint32_t>(GetMessageTime()), {at.x, at.y}};
}

void dispatch_panel_action(PanelAction action, PressMoment moment) {
  PanelState* state = PANEL_STATE.get();
  // Without a state the action is dropped, not kept for later.
  if (!state) return;
  dispatch_panel_action(*state, std::move(action), panel_dispatch_ports(), moment);
}

}  // namespace panel
