// The drawing primitives as operations and regions.
#include "panel/panel_canvas.h"

#include <algorithm>
#include <limits>

namespace panel {

// Painters build a paint by appending operations and regions to a Canvas; nothing is drawn on a
// device here. Operations keep their call order, so later ones cover earlier ones and a clip
// affects only what is appended after it. Rectangles arrive in device pixels, while radii are
// logical and are scaled on the way in.
int32_t corner_ellipse(double radius_px, double dpi) {
  // Doubled in 64 bits and then clamped, because a large scaled radius would overflow int32. A
  // radius of 6 at 96 DPI gives 12.
  const int64_t doubled = 2 * static_cast<int64_t>(scale_px(radius_px, dpi));
  return static_cast<int32_t>(std::clamp<int64_t>(doubled, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void fill_rect(Canvas& c, PanelRect rect, Colour colour) { c.ops.emplace_back(FillOp{rect, colour}); }

void fill_round_rect(Canvas& c, PanelRect rect, double radius_px, Colour colour) {
  c.ops.emplace_back(RoundFillOp{rect, corner_ellipse(radius_px, c.dpi), colour});
}

void outline_round_rect(Canvas& c, PanelRect rect, double radius_px, Colour colour) {
  c.ops.emplace_back(OutlineOp{rect, corner_ellipse(radius_px, c.dpi), colour});
}

void draw_text(Canvas& c, std::string_view text, PanelRect rect, Colour colour, int font, uint32_t format) {
  // The text is copied, since the operation is run later, when the caller's view may be gone.
  c.ops.emplace_back(TextOp{std::string(text), rect, colour, font, format});
}

void clip_to(Canvas& c, PanelRect rect) { c.ops.emplace_back(ClipOp{rect}); }

void clear_clip(Canvas& c) { c.ops.emplace_back(ClipOp{std::nullopt}); }

void record_region(Canvas& c, PanelAction action, PanelRect rect) { c.regions.push_back({std::move(action), rect}); }

void record_region_inside(Canvas& c, PanelAction action, PanelRect rect, const PanelRect& area) {
  // A link from 90 to 110 in an area that starts at 100 keeps 100 to 110. One that ends at 95 gets
  // a top of 100 above a bottom of 95, which is_empty reports, and no region is recorded.
  const PanelRect kept = intersect(rect, area);
  if (!is_empty(kept)) record_region(c, std::move(action), kept);
}

PanelRect intersect(const PanelRect& a, const PanelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool is_empty(const PanelRect& r) { return r.left >= r.right || r.top >= r.bottom; }

int32_t text_width(const Canvas& c, std::string_view text, int font) { return c.measure ? c.measure(text, font) : 0; }

void draw_button(Canvas& c, PanelRect rect, std::string_view label, PanelAction action, Colour fill,
                 Colour text_colour, int font) {
  // Compared before the action is moved into the region below; afterwards its payload could no
  // longer be relied on.
  if (c.is_hovered(action)) fill = lighten(fill);
  fill_round_rect(c, rect, 6, fill);
  draw_text(c, label, rect, text_colour, font, text_format::kCentred);
  c.regions.push_back({std::move(action), rect});
}

void draw_input_frame(Canvas& c, PanelRect rect, bool focused) {
  fill_round_rect(c, rect, 6, palette::kWhite);
  outline_round_rect(c, rect, 6, focused ? palette::kAccent : palette::kLine);
}

}  // namespace panel
