// The inbox's list behind its lock, and the results applied to the panel's own state record
// through the library's one table.
#include "panel/panel_inbox.h"

namespace panel {

PanelInbox PANEL_INBOX;

void PanelInbox::add(PanelMsg msg) {
  std::lock_guard g(lock_);
  waiting_.push_back(std::move(msg));
}

std::vector<PanelMsg> PanelInbox::take_all() {
  std::vector<PanelMsg> taken;
  std::lock_guard g(lock_);
  taken.swap(waiting_);
  return taken;
}

bool apply_to_panel_state(PanelState& s, PanelMsg msg, uint64_t session, std::chrono::steady_clock::time_point now) {
  library::InboxTarget target{s.model,      s.logged_in,  s.account,   s.sub_accounts, s.ai_busy, s.ai_message,
                              s.ai_results, s.toast_text, s.toast_since, s.last_pull,  s.tab == 1, s.ai_count_choice};
  return library::apply_panel_msg(target, std::move(msg), session, now);
}

void apply_worker_results(PanelState& state, std::vector<PanelMsg> taken, uint64_t session,
                          std::chrono::steady_clock::time_point now,
                          const std::function<void(const PanelModel&)>& save) {
  for (PanelMsg& msg : taken) {
    if (apply_to_panel_state(state, std::move(msg), session, now) && save) save(state.model);
  }
}

}  // namespace panel
