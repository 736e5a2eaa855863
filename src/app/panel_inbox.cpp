// A worker result applied to the panel's state through the library's one table.
#include "app/panel_inbox.h"

namespace app {

bool apply_to_panel_state(panel::PanelState& s, library::PanelMsg msg, uint64_t& last_pull, uint64_t session,
                          std::chrono::steady_clock::time_point now) {
  library::InboxTarget target{s.model,      s.logged_in,  s.account,   s.sub_accounts, s.ai_busy, s.ai_message,
                              s.ai_results, s.toast_text, s.toast_since, last_pull,    s.tab == 1, s.ai_count_choice};
  return library::apply_panel_msg(target, std::move(msg), session, now);
}

}  // namespace app
