// Clearing every script and logging out: the changes and their order.
#include "library/clear_and_logout.h"

#include "library/cloud_sync.h"

namespace library {

void clear_scripts(PanelModel& model) {
  model.templates.clear();
  refilter_templates(model);
}

void forget_library(LibraryResetTarget& t) {
  t.model.templates.clear();
  t.model.sub_cats.clear();
  t.account.reset();
  t.sub_accounts.clear();
  t.logged_in = false;
  t.manage_open = false;
  refilter_templates(t.model);
}

std::string clear_question(size_t count) {
  return "确定清空全部 " + std::to_string(count) + " 条话术？\n\n（云端与本地一起删除，不可撤销）";
}

void clear_all_scripts(LibraryResetTarget& t, const ClearRoutines& r) {
  const size_t count = t.model.templates.size();
  if (count == 0) {
    if (r.toast) r.toast(std::string(kNoScripts));
    return;
  }
  if (!r.confirm || !r.confirm(clear_question(count))) return;
  // Whatever arrived while the box was open goes too, and a pull begun before now (a resync of an
  // earlier change) would bring back the scripts the server is about to lose.
  clear_scripts(t.model);
  t.last_pull = next_pull_number();
  if (r.save) r.save();
  if (r.repaint) r.repaint();
  if (r.toast) r.toast(std::string(kClearing));
  if (r.delete_on_server) r.delete_on_server();
}

void logout_from_panel(LibraryResetTarget& t, const LogoutRoutines& r) {
  if (!r.confirm || !r.confirm(std::string(kLogoutQuestion))) return;
  if (!r.app) return;
  move_session();
  if (r.end_session) r.end_session(*r.app);
  forget_library(t);
  if (r.hide_inline_edits) r.hide_inline_edits();
  if (r.hide_panel) r.hide_panel();
  if (r.enter_logged_out_ui) r.enter_logged_out_ui(*r.app);
}

}  // namespace library
