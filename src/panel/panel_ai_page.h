// The AI toolbox page below the title bar: tab bar, the three tool chips, the chosen tool's
// input, its two option boxes, the count chips of the smart reply, the run button in its idle and
// busy looks, then the scrolling result area with the message line and one card per result (its
// "发送", "复制" and "存为话术" links), and the footer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "panel/panel_canvas.h"
#include "panel/panel_state.h"

namespace panel {

// A result card's height for a text of `chars` characters: one line per 24 characters, one to
// eight lines of 16 px under a 42 px frame.
int32_t ai_card_height(size_t chars, double dpi);

// The tops of the page's rows for tool `tool` (0 smart reply, 1 polish, any other the social
// post): the tools sit below the tab bar, then the input's label, the input, the option boxes, the
// count chips (the smart reply only: the others have the run button there) and the results.
struct AiPageRows {
  int32_t tools = 0;
  int32_t label = 0;
  int32_t input = 0;
  int32_t input_bottom = 0;
  int32_t options = 0;
  int32_t counts = 0;
  int32_t run = 0;
  int32_t results = 0;
};
AiPageRows ai_page_rows(size_t tool, double dpi);

// Draws the page into a client area `client` big and lowers `ai_scroll` to what the results
// allow. The results are held between their top and the footer, and so are their regions: a
// card scrolled up never covers the form, the tabs or the title bar, nor takes their presses.
void draw_ai_page(Canvas& c, PanelState& state, PanelSize client);

}  // namespace panel
