// The management page over the client area below the title bar: the title band and its back
// button, the groups with their categories, the four data tiles, the account block, the page's
// scroll limit and thumb, and the band that stays on top while the page is scrolled. Drawn as
// canvas operations and regions from the state alone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// A phone number of at most 10 characters whole; a longer one as its first three characters,
// "****" and the rest from its eighth character on. Characters are code points; a byte that
// starts no valid character counts as one.
std::string masked_phone(std::string_view phone);

// The page's scroll: the largest useful offset for content `content` high in a view `view`
// high, and the scroll thumb (top and height) for offset `offset`; none when the content fits.
int32_t manage_max_scroll(int32_t content, int32_t view);
struct ThumbSpan {
  int32_t top = 0;
  int32_t height = 0;
  bool operator==(const ThumbSpan&) const = default;
};
std::optional<ThumbSpan> manage_thumb(int32_t content, int32_t view, int32_t offset, int32_t view_top,
                                      int32_t min_height);

// Draws the page into a client area `client` big and records its regions in drawing order.
// Content under the title band is neither drawn nor hit; an offset past the end is lowered for
// the next paint.
void draw_manage_page(Canvas& c, PanelState& state, PanelSize client);

}  // namespace panel
