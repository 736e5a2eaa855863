// The window's decisions that need no window: the state a new window starts with, the DPI in
// use, where the window goes, and what a show request changes before it shows the window.
#pragma once
#include <cstdint>
#include <optional>

#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_style.h"

namespace panel {

// The state of a window created at `dpi`: initial values, the built-in groups, and, when the
// application is known, the replies and categories of the data file. The model is replaced only
// when the file holds at least one reply or category.
PanelState new_panel_state(double dpi, const PanelRoutines& routines, shell::App* app);

// A DPI reading as the panel uses it: 0 (the call failed) means 96.
double usable_dpi(uint32_t reading);

// The top-left corner that centres `size` in the work area, whose left and top are not added;
// (100, 100) when the work area cannot be read.
PanelPoint centred_position(const std::optional<PanelRect>& work_area, PanelSize size);

// What a show request does before it shows the window.
struct ShowPlan {
  bool rebuild = false;                // new fonts for the new DPI, the window resized
  double dpi = 96;                     // the state's DPI from now on
  PanelSize size;                      // the window's size at that DPI (applied only on a rebuild)
  PanelSize back_size;                 // the remembered back-buffer size from now on
  std::optional<PanelPoint> move_to;   // set only for a window whose top-left is (0, 0)
};
// `state_dpi` and `back_size` are the state's; `dpi_now` the window's current reading.
ShowPlan plan_panel_show(double state_dpi, double dpi_now, PanelSize back_size,
                         const std::optional<PanelRect>& work_area, PanelPoint top_left);

}  // namespace panel
