// The open dialog as the paint pass draws it: an opaque backdrop over the whole client area that
// takes every press it covers, the centred white box with its title, the dialog's fields (texts
// and selects, the password masked) and its "取消" and submit buttons at the lower right.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// The box's height in logical pixels, so that the buttons start 8 px or more below the last
// field; 0 for no dialog.
double dialog_box_height(DialogKind kind);

// What a dialog's select shows for its field: the placeholder while the field is missing or
// empty, else the name of the first category ("dlg_sub") or group ("dlg_parent") with the id it
// holds, else that text itself.
std::string dialog_select_text(const PanelState& state, std::string_view field);

// Draws the open dialog over a client area `client` big; nothing without one.
void draw_dialog(Canvas& c, const PanelState& state, PanelSize client);

}  // namespace panel
