// The inbox's wake-up of the panel's window and its drain on the panel's UI thread.
#include "panel/panel_inbox.h"

#include "library/cloud_sync.h"
#include "panel/native_panel_win.h"
#include "panel/panel_routines.h"
#include "panel/panel_window_win.h"

namespace panel {

void post_to_panel(PanelMsg msg) {
  PANEL_INBOX.add(std::move(msg));
  if (HWND h = PANEL_HWND.load()) PostMessageW(h, WM_PANEL_INBOX, 0, 0);
}

void drain_panel_inbox() {
  // The window builds the state before it can receive anything; until then results wait.
  PanelState* state = PANEL_STATE.get();
  if (!state) return;
  std::vector<PanelMsg> taken = PANEL_INBOX.take_all();
  const bool applied = !taken.empty();
  apply_worker_results(*state, std::move(taken), library::session_number(), std::chrono::steady_clock::now(),
                       panel_routines().save_panel_data);
  // Later wake-ups of one batch find the inbox empty: their repaints wait for the queue to empty.
  if (applied) {
    repaint_panel_now();
  } else {
    repaint_panel();
  }
}

}  // namespace panel
