// The waiting results behind their lock, the wake-up of the panel's window, and the drain.
#include "app/panel_inbox.h"

#include <windows.h>

#include <mutex>
#include <vector>

#include "library/cloud_sync.h"
#include "library/panel_data_file.h"
#include "panel/native_panel_win.h"

namespace app {

namespace {

std::mutex g_lock;
std::vector<library::PanelMsg> g_waiting;
uint64_t g_last_pull = 0;  // the panel's UI thread only

}  // namespace

void post_to_panel(library::PanelMsg msg) {
  {
    std::lock_guard g(g_lock);
    g_waiting.push_back(std::move(msg));
  }
  if (HWND h = panel::PANEL_HWND.load()) PostMessageW(h, panel::WM_PANEL_INBOX, 0, 0);
}

void apply_panel_inbox(panel::PanelState& state) {
  std::vector<library::PanelMsg> taken;
  {
    std::lock_guard g(g_lock);
    taken.swap(g_waiting);
  }
  for (library::PanelMsg& msg : taken) {
    if (apply_to_panel_state(state, std::move(msg), g_last_pull, library::session_number(),
                             std::chrono::steady_clock::now()))
      library::save_panel_data(panel::panel_app_handle(), state.model);
  }
}

}  // namespace app
