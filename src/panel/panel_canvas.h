// What to draw, apart from how: a paint's drawing operations in device pixels (flat fill,
// rounded fill, rounded outline, text), the clickable areas it records, the hovered action it
// was begun with, and the primitives every painter builds from. The text measurer is handed in.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "panel/panel_action.h"
#include "panel/panel_style.h"

namespace panel {

// A flat area.
struct FillOp {
  PanelRect rect;
  Colour colour;
};
// A rounded rectangle filled and edged in one colour; `corner` is the corner ellipse's size.
struct RoundFillOp {
  PanelRect rect;
  int32_t corner = 0;
  Colour colour;
};
// A 1-pixel rounded border whose outermost pixels lie on left, right, top and bottom; the
// interior is left as it was.
struct OutlineOp {
  PanelRect rect;
  int32_t corner = 0;
  Colour colour;
};
// A text (UTF-8) drawn in the rect with panel font `font` and a text format; drawing stops at
// an embedded NUL.
struct TextOp {
  std::string text;
  PanelRect rect;
  Colour colour;
  int font = kFontBody;
  uint32_t format = text_format::kLeftMiddle;
};
// From here on nothing is drawn outside `rect`; none lifts the limit.
struct ClipOp {
  std::optional<PanelRect> rect;
};
using DrawOp = std::variant<FillOp, RoundFillOp, OutlineOp, TextOp, ClipOp>;

// The width in device pixels of a whole text (embedded NULs included) in panel font `font`.
using TextMeasure = std::function<int32_t(std::string_view text, int font)>;

// One paint in the making.
struct Canvas {
  double dpi = 96;
  std::optional<PanelAction> hovered;  // noted before the region list was emptied
  TextMeasure measure;
  std::vector<DrawOp> ops;
  HitRegions regions;                  // in drawing order

  bool is_hovered(const PanelAction& action) const { return hovered && panel_action_eq(*hovered, action); }
};

// `logical` pixels in device pixels at the canvas's DPI.
inline int32_t px(const Canvas& c, double logical) { return scale_px(logical, c.dpi); }

// The corner ellipse of radius `radius_px` (logical): scaled, then doubled.
int32_t corner_ellipse(double radius_px, double dpi);

void fill_rect(Canvas& c, PanelRect rect, Colour colour);
void fill_round_rect(Canvas& c, PanelRect rect, double radius_px, Colour colour);
void outline_round_rect(Canvas& c, PanelRect rect, double radius_px, Colour colour);
void draw_text(Canvas& c, std::string_view text, PanelRect rect, Colour colour, int font, uint32_t format);
// Limits what follows to `rect` until clear_clip.
void clip_to(Canvas& c, PanelRect rect);
void clear_clip(Canvas& c);
// Appends a region over `rect` (the action is taken over).
void record_region(Canvas& c, PanelAction action, PanelRect rect);
// Appends a region over the part of `rect` inside `area`, none when they do not meet: for content
// drawn under a clip, which must not take presses where it does not show.
void record_region_inside(Canvas& c, PanelAction action, PanelRect rect, const PanelRect& area);
// The part of `a` inside `b`; empty (left >= right or top >= bottom) when they do not meet.
PanelRect intersect(const PanelRect& a, const PanelRect& b);
bool is_empty(const PanelRect& r);
// 0 without a measurer.
int32_t text_width(const Canvas& c, std::string_view text, int font);
// A rounded button (radius 6, no border) with its label centred; lightened when hovered. Records
// its region, empty label or not.
void draw_button(Canvas& c, PanelRect rect, std::string_view label, PanelAction action, Colour fill,
                 Colour text_colour, int font);
// The white box of an input and its border: accent when focused, else the line colour.
void draw_input_frame(Canvas& c, PanelRect rect, bool focused);

}  // namespace panel
