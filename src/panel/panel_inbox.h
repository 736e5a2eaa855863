// The panel's worker inbox: the results its workers hand over, kept in the order they came behind
// the panel's one lock, the sender that wakes the panel's window, and the drain that applies them
// to the panel's state on its UI thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "panel/panel_records.h"
#include "panel/panel_state.h"

namespace panel {

using PanelMsg = library::PanelMsg;

// The waiting results. The lock is held only while one result is added or all are taken out, so
// a worker never waits on a paint or a data-file write.
class PanelInbox {
 public:
  void add(PanelMsg msg);
  // Everything waiting, oldest first; the inbox is left empty.
  std::vector<PanelMsg> take_all();

 private:
  std::mutex lock_;
  std::vector<PanelMsg> waiting_;
};
// The one inbox of the process; it lives for the whole run.
extern PanelInbox PANEL_INBOX;

// From any thread: adds the result to PANEL_INBOX and wakes the panel's window when it exists. A
// result that comes before the window waits for the next wake-up. (panel_inbox_win.cpp)
void post_to_panel(PanelMsg msg);
// WM_PANEL_INBOX on the panel's UI thread: takes every waiting result at once, applies them
// without the lock, then repaints: at once when something was applied, since a new library
// replaces the rows the next press is tested against. (panel_inbox_win.cpp)
void drain_panel_inbox();

// One result applied to the panel's state, with the panel's pull mark; `session` is the current
// session number. True when the data file must be written.
[[nodiscard]] bool apply_to_panel_state(PanelState& state, PanelMsg msg, uint64_t session,
                                        std::chrono::steady_clock::time_point now);
// The results taken in one drain, oldest first, the data file written through `save` after each
// one that asks for it.
void apply_worker_results(PanelState& state, std::vector<PanelMsg> taken, uint64_t session,
                          std::chrono::steady_clock::time_point now,
                          const std::function<void(const PanelModel&)>& save);

}  // namespace panel
