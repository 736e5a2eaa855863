// The title bar as drawing operations and the header buttons' regions.
#include "panel/panel_title_bar.h"

#include <algorithm>
#include <cmath>

#include "config/identity.h"

namespace panel {

namespace {

// Turns the panel state into paint operations and click regions in back-to-front order: gradient,
// title, then buttons. Gradient channels are computed as doubles, then rounded and clamped to
// 0..255 here before they are narrowed to a byte. The layout depends only on the width and the
// canvas scale, and the state decides just which toggles are lit.
uint8_t channel(double v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

}  // namespace

Colour title_bar_colour(int32_t x, int32_t width) {
  // At width 300, column 150 has t = 0.5 and gives (110, 101, 198). The divisor is at least 1, so
  // a zero width cannot divide by zero.
  const double t = static_cast<double>(x) / static_cast<double>(std::max(width, 1));
  return {channel(102 + 16 * t), channel(126 - 51 * t), channel(234 - 72 * t)};
}

void draw_title_bar(Canvas& c, const PanelState& state, int32_t width) {
  const int32_t tb = px(c, kTitleBarPx);
  const int32_t columns = std::max(width, 1);
  for (int32_t x = 0; x < columns; ++x) fill_rect(c, {x, 0, x + 1, tb}, title_bar_colour(x, width));
  draw_text(c, config::kShortName, {px(c, 14), 0, px(c, 140), tb}, palette::kWhite, kFontWindowTitle,
            text_format::kLeftMiddle);

  struct Button {
    const char* label;
    double width;
    ActionKind kind;
    int font;
    bool lit;  // white with an accent label, as an "on" toggle
  };
  const Button buttons[] = {
      {"\u00D7", 26, ActionKind::HidePanel, kFontBodyBold, false},
      {"\u2014", 26, ActionKind::MinimizePanel, kFontBodyBold, false},
      {"固", 26, ActionKind::TogglePin, kFontBody, state.pinned},
      {"吸", 26, ActionKind::ToggleSnap, kFontBody, state.snap_on},
      {"\uFF0B 管理", 52, ActionKind::OpenManage, kFontBody, false},
  };
  const int32_t h = px(c, 26);
  const int32_t top = (tb - h) / 2;
  // right walks leftwards: at 96 DPI and width 300 the first button spans 266 to 292, the second
  // 236 to 262.
  int32_t right = width - px(c, 8);
  for (const Button& b : buttons) {
    const int32_t left = right - px(c, b.width);
    draw_button(c, {left, top, right, top + h}, b.label, PanelAction::plain(b.kind),
                b.lit ? palette::kWhite : palette::kHeaderPurple, b.lit ? palette::kAccent : palette::kWhite, b.font);
    right = left - px(c, 4);
  }
}

}  // namespace panel
