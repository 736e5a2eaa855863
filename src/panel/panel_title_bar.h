// The title bar across the top of the panel: its gradient, the window title and the five header
// buttons (hide, minimise, always-on-top, docking, management page), right to left.
#pragma once
#include <cstdint>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// The bar's height in logical pixels; a press on it outside the buttons drags the window.
inline constexpr double kTitleBarPx = 46;

// The gradient's colour of column `x` in a bar `width` wide (#667EEA at the left edge towards
// #764BA2 at the right).
Colour title_bar_colour(int32_t x, int32_t width);

// The bar over (0, 0, width, bar height): one flat column per pixel, the title, the buttons.
void draw_title_bar(Canvas& c, const PanelState& state, int32_t width);

}  // namespace panel
