// Reading a panel paint in the host tests: a canvas with a fixed-width measurer, the texts and
// shapes it drew, its regions by kind, and what a press at a point would hit.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "panel/panel_action.h"
#include "panel/panel_canvas.h"

namespace panel_probe {

using namespace panel;

// Every character (code point) is 10 device pixels wide, in every font.
inline int32_t fixed_width(std::string_view text, int) {
  int32_t n = 0;
  for (char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n * 10;
}

inline Canvas canvas_at(double dpi = 96, std::optional<PanelAction> hovered = std::nullopt) {
  Canvas c;
  c.dpi = dpi;
  c.hovered = std::move(hovered);
  c.measure = fixed_width;
  return c;
}

template <typename Op>
std::vector<const Op*> ops_of(const Canvas& c) {
  std::vector<const Op*> out;
  for (const DrawOp& op : c.ops)
    if (const auto* o = std::get_if<Op>(&op)) out.push_back(o);
  return out;
}

// The first text drawn with exactly this content.
inline const TextOp* text_op(const Canvas& c, std::string_view text) {
  for (const TextOp* t : ops_of<TextOp>(c))
    if (t->text == text) return t;
  return nullptr;
}

// The fill of the rounded shape drawn over exactly `rect`, and its outline.
inline std::optional<Colour> round_fill_over(const Canvas& c, PanelRect rect) {
  for (const RoundFillOp* f : ops_of<RoundFillOp>(c))
    if (f->rect == rect) return f->colour;
  return std::nullopt;
}
inline std::optional<Colour> outline_over(const Canvas& c, PanelRect rect) {
  for (const OutlineOp* o : ops_of<OutlineOp>(c))
    if (o->rect == rect) return o->colour;
  return std::nullopt;
}

inline std::vector<HitRegion> regions_of(const Canvas& c, ActionKind kind) {
  std::vector<HitRegion> out;
  for (const HitRegion& r : c.regions)
    if (r.action.kind == kind) out.push_back(r);
  return out;
}

inline std::vector<ActionKind> kinds_of(const Canvas& c) {
  std::vector<ActionKind> out;
  for (const HitRegion& r : c.regions) out.push_back(r.action.kind);
  return out;
}

// The action a press at (x, y) would reach, none over blank space.
inline std::optional<PanelAction> action_at(const Canvas& c, int32_t x, int32_t y) {
  const std::optional<size_t> hit = hit_test(c.regions, x, y);
  return hit ? std::optional<PanelAction>(c.regions[*hit].action) : std::nullopt;
}
inline std::optional<ActionKind> kind_at(const Canvas& c, int32_t x, int32_t y) {
  const auto a = action_at(c, x, y);
  return a ? std::optional<ActionKind>(a->kind) : std::nullopt;
}

inline bool overlaps(const PanelRect& a, const PanelRect& b) { return !is_empty(intersect(a, b)); }

}  // namespace panel_probe
