// The cells of the panel's state, visibility and application handle.
#include "panel/panel_state.h"

#include "common/log.h"

namespace panel {

namespace {

// Holds the panel's process-wide cells: the state record, the visibility flag and the application
// pointer, the last two atomic for use across threads.
std::atomic<shell::App*> PANEL_APP_HANDLE{nullptr};

}  // namespace

PanelStateCell PANEL_STATE;
std::atomic<bool> PANEL_VISIBLE{false};

PanelState& PanelStateCell::install(PanelState state) {
  // Replacing the state invalidates pointers obtained earlier from get().
  state_.reset();
  return state_.emplace(std::move(state));
}

PanelState* PanelStateCell::require() {
  PanelState* state = get();
  if (!state) vel::log_line("[panel] panel 状态未初始化");
  return state;
}

shell::App* panel_app_handle() { return PANEL_APP_HANDLE.load(); }

void keep_panel_app_handle(shell::App* app) {
  if (!app) return;
  shell::App* expected = nullptr;
  // The exchange succeeds only while the cell is null, so the first handle stays.
  PANEL_APP_HANDLE.compare_exchange_strong(expected, app);
}

}  // namespace panel
