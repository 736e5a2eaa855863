// DPI scaling, font heights and the hover lightening.
#include "panel/panel_style.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "panel/panel_messages.h"

namespace panel {

int32_t scale_px(double px, double dpi) {
  const double scaled = std::round(px * dpi / 96.0);  // half away from zero
  if (std::isnan(scaled)) return 0;
  if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(scaled);
}

PanelSize panel_window_size(double dpi) { return {scale_px(kPanelWidthPx, dpi), scale_px(kPanelHeightPx, dpi)}; }

int32_t panel_font_height(int index, double dpi) {
  const int32_t h = scale_px(kPanelFonts[static_cast<size_t>(index)].size_px, dpi);
  // Negating the smallest value would overflow; it saturates instead.
  return h == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -h;
}

Colour lighten(Colour c) {
  auto up = [](uint8_t v) { return static_cast<uint8_t>(std::min(255, v + 63 - v / 4)); };
  return {up(c.r), up(c.g), up(c.b)};
}

}  // namespace panel
