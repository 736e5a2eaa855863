// The option lists of the panel's select fields: the rows each field offers, opening a list on
// its field as the last paint drew it, storing a pick, where the list's frame goes (below the
// field, above it, or 4 px from the top, and never past the client area's bottom, the rest of its
// rows then scrolled by the wheel), and its painting with one region per row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_action.h"
#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// The rows of `field`'s list, in display order: the fixed texts of the AI page's six option
// fields (label and value alike), one row per group for "dlg_parent" (name, a space, its icon;
// the group's id), one per category of every group for "dlg_sub" ("group name / category name";
// the category's id). Any other field has none.
std::vector<OptionItem> option_rows(std::string_view field, const PanelModel& model);

// Opens `field`'s list on the last OpenOptions region for it in `last_paint`, replacing the list
// shown before and scrolled to its top. Opening the open field again opens it again. A field
// without rows, or one the last paint did not draw, changes nothing: an open list stays open.
void open_option_list(PanelState& state, std::string_view field, const HitRegions& last_paint);
// Stores `value` in the open list's field (replacing its text) and closes the list.
void pick_option(PanelState& state, std::string value);

// Where an open list lies in a client area `client_height` high.
struct OptionFrame {
  PanelRect frame;            // the white box; as wide as the select box
  PanelRect rows;             // inside its 4 px margin: where rows show and take presses
  int32_t row_height = 0;
  int32_t max_scroll = 0;     // 0 when every row shows
  bool operator==(const OptionFrame&) const = default;
};
// n rows of 28 px and a margin of 4 px around them, from the anchor's bottom down; when they
// would pass the client area's bottom, ending on the anchor's top instead, but starting no
// higher than 4 px below the client area's top. A list that still passes the bottom is cut 4 px
// above it, and its rows scroll.
OptionFrame option_frame(PanelRect anchor, size_t rows, int32_t client_height, double dpi);

// One wheel message while a list is open: a list whose rows all show ignores it; the others move
// by the panel's wheel step, within their rows. True when the rows moved.
bool scroll_option_list(PanelState& state, int16_t delta, double dpi);

// The open list over what the pass has drawn so far: a block over the frame (its margin reaches
// nothing beneath), then each row that shows, the hovered one tinted, with its PickOption region.
// Lowers the list's scroll to what its rows allow.
void draw_option_list(Canvas& c, PanelState& state, int32_t client_height);

}  // namespace panel
