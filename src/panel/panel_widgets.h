// The controls the panel's pages share: a labelled text field, a labelled row, a select field,
// a wrapping row of chips, the two-tab bar under the title bar and the footer. Each draws into a
// canvas from the state and its arguments and, except the labelled row, records its regions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// Lengths passed in (y, box heights, edges, widths) are device pixels; the widgets scale only
// their own constants.

// The character that stands for each character of a masked field.
inline constexpr std::string_view kMaskCharacter = "\u25CF";
// The field whose value is never shown in clear.
inline constexpr std::string_view kMaskedField = "sa_pwd0";
// One mask character per character (code point) of `text`; a byte that starts no valid
// character counts as one.
std::string masked(std::string_view text);

// A label above an input box (L + P to R - P), the box `h` high. Returns the y below it (also
// written into `y`).
int32_t draw_text_field(Canvas& c, const PanelState& state, int32_t left, int32_t right, int32_t pad, int32_t& y,
                        std::string_view label, std::string_view field, bool multiline, int32_t h);

// A label and its value on one line from `x`, the value ending as far from `width` as x is from
// 0. Returns the next y (also written into `y`). Records nothing.
int32_t draw_labelled_row(Canvas& c, int32_t x, int32_t width, int font, int32_t& y, std::string_view label,
                          std::string_view value);

// A box showing `shown` (ended with an ellipsis when too long) and an arrow; opens the field's
// option list.
void draw_select_field(Canvas& c, PanelRect box, std::string_view field, std::string_view shown, int font);

struct ChipItem {
  std::string label;
  std::string badge;  // may be empty; drawn after the label in the small font
  PanelAction action;  // recorded over the chip; a group or category choice can be selected
};
// Chips from (margin, y), wrapping at width - margin, at most two rows: a chip that would open a
// third row is left out with every later one. Returns the bottom of the chip area (that of the
// row that was not drawn, when one was left out).
int32_t draw_chip_row(Canvas& c, int32_t width, int32_t y, int32_t margin, const std::vector<ChipItem>& items,
                      std::string_view selected_key);

// "定制话术" and "AI工具箱" over the two halves of the bar below `y`. Returns the bar's bottom.
int32_t draw_tab_bar(Canvas& c, const PanelState& state, int32_t width, int32_t y);

// The band above `bottom`: the site link, the log-in link while logged out, and the count of
// rows (list tab) or the toolbox's name.
void draw_footer(Canvas& c, const PanelState& state, int32_t width, int32_t bottom);

}  // namespace panel
