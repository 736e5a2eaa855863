// The option lists: their rows, opening, picking, frame and painting.
#include "panel/panel_options.h"

#include <algorithm>
#include <array>
#include <climits>

namespace panel {

namespace {

// Runs a select field's drop-down through the list fields of PanelState. Opening stores the field
// name, its rows and the rectangle its select box had in the last paint. Painting and wheel turns
// both recompute the frame from that stored rectangle, so they agree on the scroll range. Each row
// that shows gets a region whose action carries the row's value, and a pick files that value under
// the field name stored at opening.
constexpr double kRowPx = 28;
constexpr double kMarginPx = 4;
constexpr double kWheelStepPx = 48;

struct FixedSet {
  std::string_view field;
  std::vector<std::string_view> options;
};

// Built once, on the first call; the views stay valid because they point at string literals.
const std::array<FixedSet, 6>& fixed_sets() {
  static const std::array<FixedSet, 6> sets = {{
      {"ai_identity", {"客户", "领导", "同事", "朋友", "暧昧对象", "老公老婆"}},
      {"ai_scene", {"职场社交", "熟人闲聊", "初识社交", "功能性聊天"}},
      {"polish_style", {"更礼貌得体", "更专业正式", "更简洁有力", "更亲切温暖", "更强硬有底线"}},
      {"polish_target", {"客户", "领导", "同事", "朋友"}},
      {"moment_style", {"真诚朴实", "轻松幽默", "文艺治愈", "促单营销", "高级简约"}},
      {"moment_len", {"短（1-2 句）", "中（3-4 句）", "长（5 句以上）"}},
  }};
  return sets;
}

// An unknown group gives an empty name, so its category's row reads " / name" rather than being
// dropped.
std::string group_name(const PanelModel& model, std::string_view group_id) {
  for (const NavGroup& g : model.groups)
    if (g.id == group_id) return g.name;
  return {};
}

}  // namespace

std::vector<OptionItem> option_rows(std::string_view field, const PanelModel& model) {
  std::vector<OptionItem> rows;
  if (field == "dlg_parent") {
    for (const NavGroup& g : model.groups) rows.push_back({g.name + " " + g.icon, g.id});
    return rows;
  }
  if (field == "dlg_sub") {
    for (const SubCategory& cat : model.sub_cats)
      rows.push_back({group_name(model, cat.parentId) + " / " + cat.name, cat.id});
    return rows;
  }
  for (const FixedSet& set : fixed_sets()) {
    if (set.field != field) continue;
    for (std::string_view option : set.options) rows.push_back({std::string(option), std::string(option)});
  }
  return rows;
}

void open_option_list(PanelState& s, std::string_view field, const HitRegions& last_paint) {
  const PanelAction wanted = PanelAction::text(ActionKind::OpenOptions, std::string(field));
  const HitRegion* anchor = nullptr;
  // Searches from the end because regions drawn later lie on top; testing i before decrementing it
  // keeps an empty list from wrapping around.
  for (size_t i = last_paint.size(); i-- > 0 && !anchor;)
    if (panel_action_eq(last_paint[i].action, wanted)) anchor = &last_paint[i];
  std::vector<OptionItem> rows = option_rows(field, s.model);
  if (!anchor || rows.empty()) return;
  s.option_field = std::string(field);
  s.option_items = std::move(rows);
  s.option_anchor = anchor->rect;
  s.option_scroll = 0;
  s.option_open = true;
}

void pick_option(PanelState& s, std::string value) {
  // Indexing the map adds the field's entry if the form has none yet.
  s.form[s.option_field] = std::move(value);
  s.option_open = false;
}

OptionFrame option_frame(PanelRect anchor, size_t rows, int32_t client_height, double dpi) {
  // Worked in 64 bits so that a long list cannot overflow before the results are clamped to 32.
  const int64_t rh = scale_px(kRowPx, dpi), margin = scale_px(kMarginPx, dpi);
  const int64_t h = client_height;
  const int64_t content = static_cast<int64_t>(rows) * rh;
  const int64_t lh = content + scale_px(8, dpi);
  int64_t top = anchor.bottom;
  // With 4 rows at 96 DPI the list is 4 * 28 + 8 = 120 px high. Under a box spanning 600 to 640 in
  // a 680 px client it would reach 760, so it goes above, from 480 to 600.
  if (top + lh > h) top = std::max<int64_t>(margin, static_cast<int64_t>(anchor.top) - lh);
  int64_t bottom = top + lh;
  // A list taller than the client area ends 4 px above its bottom (keeping room for one row).
  if (bottom > h) bottom = std::max(h - margin, top + 2 * margin + rh);
  const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  OptionFrame f;
  f.frame = {anchor.left, clamp(top), anchor.right, clamp(bottom)};
  f.rows = {anchor.left + clamp(margin), clamp(top + margin), anchor.right - clamp(margin), clamp(bottom - margin)};
  f.row_height = clamp(rh);
  // With 30 rows at 96 DPI the content is 840 px. A frame cut to span 4 to 676 shows 664 px of it,
  // leaving 176 to scroll.
  f.max_scroll = clamp(std::max<int64_t>(0, content - (bottom - top - 2 * margin)));
  return f;
}

bool scroll_option_list(PanelState& s, int16_t delta, double dpi) {
  if (!s.option_open) return false;
  const OptionFrame f = option_frame(s.option_anchor, s.option_items.size(), s.back_size.height, dpi);
  const int64_t step = scale_px(kWheelStepPx, dpi);
  // Only the sign of delta counts: each message moves one step, whatever its size.
  const int64_t moved = static_cast<int64_t>(s.option_scroll) + (delta > 0 ? -step : step);
  const int32_t now = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, f.max_scroll));
  if (now == s.option_scroll) return false;
  s.option_scroll = now;
  return true;
}

void draw_option_list(Canvas& c, PanelState& s, int32_t client_height) {
  const OptionFrame f = option_frame(s.option_anchor, s.option_items.size(), client_height, c.dpi);
  // The client height may have changed since the last scroll. The upper bound is never negative,
  // as std::clamp requires.
  s.option_scroll = std::clamp(s.option_scroll, 0, f.max_scroll);
  fill_round_rect(c, f.frame, 8, palette::kWhite);
  outline_round_rect(c, f.frame, 8, palette::kLine);
  // Recorded before the rows, so that their later regions lie above it.
  record_region(c, PanelAction::plain(ActionKind::Block), f.frame);

  clip_to(c, f.rows);
  const int64_t rh = f.row_height;
  for (size_t i = 0; i < s.option_items.size(); ++i) {
    const int64_t top = static_cast<int64_t>(f.rows.top) - s.option_scroll + static_cast<int64_t>(i) * rh;
    // Rows scrolled fully out above are skipped, and the first one below the view ends the loop.
    // Scrolled by 40 with 28 px rows, row 0 ends 12 px above the view and is skipped, while row 1
    // shows its lower 16 px.
    if (top + rh <= f.rows.top) continue;
    if (top >= f.rows.bottom) break;
    const PanelRect row{f.rows.left, static_cast<int32_t>(top), f.rows.right, static_cast<int32_t>(top + rh)};
    PanelAction pick = PanelAction::text(ActionKind::PickOption, s.option_items[i].value);
    if (c.is_hovered(pick)) fill_round_rect(c, row, 6, palette::kOptionHover);
    draw_text(c, s.option_items[i].label, {row.left + px(c, 8), row.top, row.right - px(c, 6), row.bottom},
              palette::kText, kFontBody, text_format::kLeftMiddle);
    record_region_inside(c, std::move(pick), row, f.rows);
  }
  // The scroll thumb reaches into the frame's margin, outside the rows' clip.
  clear_clip(c);
  if (f.max_scroll > 0) {
    // Where the rows in view stand among all of them.
    const int64_t view = f.rows.bottom - f.rows.top;
    const int64_t total = view + f.max_scroll;
    // The thumb takes the same share of the view as the view takes of all rows, but at least 16
    // px: 664 * 664 / 840 gives 524.
    const int64_t th = std::max<int64_t>(view * view / total, px(c, 16));
    // The thumb's free travel is shared out by scroll: 140 px of travel at 88 of 176 puts it 70 px
    // down. The enclosing test rules out a zero divisor.
    const int64_t tt = f.rows.top + (view - th) * s.option_scroll / f.max_scroll;
    fill_round_rect(c, {f.frame.right - px(c, 6), static_cast<int32_t>(tt), f.frame.right - px(c, 3),
                        static_cast<int32_t>(tt + th)},
                    2, palette::kScrollIndicator);
  }
}

}  // namespace panel
