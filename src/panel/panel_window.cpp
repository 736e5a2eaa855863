// The new window's state, the DPI in use, centring and the show plan.
#include "panel/panel_window.h"

#include <algorithm>
#include <cmath>

namespace panel {

// Works out the window's starting state, DPI, position and show plan as plain values, which the
// caller then applies to the real window. Data is reached through the routines table, whose
// entries may be null and are tested before each call. When loading stops early, the state built
// so far is returned with its default groups.
PanelState new_panel_state(double dpi, const PanelRoutines& routines, shell::App* app) {
  PanelState state;
  state.dpi = dpi;
  if (routines.default_nav_groups) state.model.groups = routines.default_nav_groups();
  if (!app || !routines.read_data_file || !routines.load_panel_data) return state;
  const std::optional<std::string> bytes = routines.read_data_file(*app);
  if (!bytes) return state;
  PanelLibrary library = routines.load_panel_data(*bytes);
  if (library.templates.empty() && library.sub_cats.empty()) return state;
  if (routines.set_panel_model) {
    std::vector<NavGroup> groups = routines.default_nav_groups ? routines.default_nav_groups() : std::vector<NavGroup>{};
    routines.set_panel_model(state.model, std::move(library.templates), std::move(library.sub_cats), std::move(groups));
  }
  return state;
}

double usable_dpi(uint32_t reading) { return reading == 0 ? 96.0 : static_cast<double>(reading); }

PanelPoint centred_position(const std::optional<PanelRect>& work_area, PanelSize size) {
  if (!work_area) return {100, 100};
  // A work area ending at 1920 and a width of 340 give x = 790.
  return {(work_area->right - size.width) / 2, (work_area->bottom - size.height) / 2};
}

ShowPlan plan_panel_show(double state_dpi, double dpi_now, PanelSize back_size,
                         const std::optional<PanelRect>& work_area, PanelPoint top_left) {
  ShowPlan plan;
  plan.dpi = state_dpi;
  plan.back_size = back_size;
  // A difference of exactly 1 does not rebuild; going from 96 to 120 does.
  if (std::fabs(dpi_now - state_dpi) > 1) {
    plan.rebuild = true;
    plan.dpi = dpi_now;
    plan.back_size = {0, 0};
  }
  plan.size = panel_window_size(plan.dpi);
  if (top_left == PanelPoint{0, 0}) {
    // The larger of window and back buffer is centred; after a rebuild the back size is zero, so
    // the window size decides.
    const PanelSize centred{std::max(plan.size.width, plan.back_size.width),
                            std::max(plan.size.height, plan.back_size.height)};
    plan.move_to = centred_position(work_area, centred);
  }
  return plan;
}

}  // namespace panel
