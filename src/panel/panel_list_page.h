// The list page below the title bar: tab bar, search box, group and category chips, the
// scrolling rows of the replies that pass the filter with their two links, the scroll thumb or
// the empty state, and the footer.
#pragma once
#include <cstdint>
#include <vector>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"
#include "panel/panel_widgets.h"

namespace panel {

// "📋 全部", one chip per group (name, a space, its icon; badge " 私" for a private group,
// " 共享" otherwise), "AI 智能回复", "⭐ 收藏".
std::vector<ChipItem> group_chips(const PanelModel& model);
// "全部", the current group's categories in list order, "＋".
std::vector<ChipItem> category_chips(const PanelModel& model);
// The content on one line: every CR and every LF becomes one space.
std::string preview_text(std::string_view content);

// Where the rows go and which of them a pass draws.
struct ListWindow {
  int32_t first = 0;  // first row drawn
  int32_t end = 0;    // one past the last row drawn
  int32_t view = 1;   // height of the list area (1 when it has almost none)
  int32_t max_scroll = 0;
  int64_t total = 0;  // height of all rows
};
// For `rows` rows at a pitch of `pitch` in an area of `area` device pixels, scrolled by
// `scroll` (already clamped).
ListWindow list_window(size_t rows, int32_t pitch, int32_t area, int32_t scroll);

// Draws the page into a client area `client` big and lowers the list's scroll offset to the
// largest the rows allow. Rows and the thumb are held inside the list area, and so are the
// rows' regions.
void draw_list_page(Canvas& c, PanelState& state, PanelSize client);

}  // namespace panel
