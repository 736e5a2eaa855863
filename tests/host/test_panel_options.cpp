// The option lists: the rows of each select field, opening on the field the last paint drew (not
// a toggle), picking, where the frame goes (down, up, 4 px from the top, cut above the bottom),
// the painted rows with their regions and hover, and the wheel that reaches the last rows of a
// long list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_options.h"
#include "panel/panel_paint.h"
#include "panel/panel_pointer.h"
#include "panel/panel_state.h"
#include "panel_canvas_probe.h"

namespace {

using namespace panel;
using namespace panel_probe;
using std::string;
using std::vector;

vector<string> labels(const vector<OptionItem>& rows) {
  vector<string> out;
  for (const OptionItem& r : rows) out.push_back(r.label);
  return out;
}
// The stored side of the rows, read apart from the labels because two rows can show the same text
// and differ in value alone, as the two 日常 categories below do.
vector<string> values(const vector<OptionItem>& rows) {
  vector<string> out;
  for (const OptionItem& r : rows) out.push_back(r.value);
  return out;
}

TEST(PanelOptions, TheRowsOfEachField) {
  PanelModel m;  // the two built-in groups
  // c2 names a group the model does not have. Its row is still offered, with an empty group name
  // before the separator, so a category does not vanish from the list when its group does.
  m.sub_cats = {{"c1", "group_work", "售前"}, {"c2", "gone", "孤儿"}, {"c3", "group_personal", "日常"},
                {"c4", "group_personal", "日常"}};
  struct Case {
    string field;
    // An empty values list beside filled labels means that the field stores the text it shows, and
    // the loop then compares with the labels. When both are empty the field must give no rows:
    // dlg_title has no option list, and AI_IDENTITY shows that field names match by exact case.
    vector<string> labels, values;
  };
  const Case cases[] = {
      {"ai_identity", {"客户", "领导", "同事", "朋友", "暧昧对象", "老公老婆"}, {}},
      {"ai_scene", {"职场社交", "熟人闲聊", "初识社交", "功能性聊天"}, {}},
      {"polish_style", {"更礼貌得体", "更专业正式", "更简洁有力", "更亲切温暖", "更强硬有底线"}, {}},
      {"polish_target", {"客户", "领导", "同事", "朋友"}, {}},
      {"moment_style", {"真诚朴实", "轻松幽默", "文艺治愈", "促单营销", "高级简约"}, {}},
      {"moment_len", {"短（1-2 句）", "中（3-4 句）", "长（5 句以上）"}, {}},
      {"dlg_parent", {"工作 💼", "私人 👤"}, {"group_work", "group_personal"}},
      // Every category of every group; one of no known group; two of one name apart by value.
      {"dlg_sub", {"工作 / 售前", " / 孤儿", "私人 / 日常", "私人 / 日常"}, {"c1", "c2", "c3", "c4"}},
      {"dlg_title", {}, {}},
      {"AI_IDENTITY", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const vector<OptionItem> rows = option_rows(c.field, m);
    EXPECT_EQ(labels(rows), c.labels);
    EXPECT_EQ(values(rows), c.values.empty() ? c.labels : c.values) << "the fixed sets store what they show";
  }
  // Both dialog fields take their rows from the model passed in, so emptying it empties them. The
  // groups need their own clear because a new model starts with the two built-in ones.
  m.sub_cats.clear();
  m.groups.clear();
  EXPECT_TRUE(option_rows("dlg_sub", m).empty());
  EXPECT_TRUE(option_rows("dlg_parent", m).empty());
}

// moment_len is recorded twice in different places, which tells a search that keeps the last match
// from one that stops at the first. The closing block covers the whole client area and must not
// hide the fields, since they are looked up by name and not by point.
HitRegions drawn_fields() {
  return {{PanelAction::text(ActionKind::OpenOptions, "moment_len"), {10, 100, 186, 128}},
          {PanelAction::text(ActionKind::OpenOptions, "dlg_sub"), {34, 300, 346, 328}},
          {PanelAction::text(ActionKind::OpenOptions, "moment_len"), {194, 236, 370, 264}},
          {PanelAction::plain(ActionKind::Block), {0, 0, 380, 680}}};
}

TEST(PanelOptions, OpeningTakesTheFieldAsLastDrawnAndIsNoToggle) {
  PanelState s;
  // An offset left by an earlier list. Opening must reset it, or the new list would start 40 px
  // down.
  s.option_scroll = 40;
  open_option_list(s, "moment_len", drawn_fields());
  EXPECT_TRUE(s.option_open);
  EXPECT_EQ(s.option_field, "moment_len");
  EXPECT_EQ(s.option_anchor, (PanelRect{194, 236, 370, 264})) << "the last region of the field";
  EXPECT_EQ(s.option_items.size(), 3u);
  EXPECT_EQ(s.option_scroll, 0);

  open_option_list(s, "moment_len", drawn_fields());
  EXPECT_TRUE(s.option_open) << "pressing the open field again keeps it open";
  EXPECT_EQ(s.option_items.size(), 3u);

  struct Case {
    const char* name;
    string field;
  };
  // Each case lacks something else: dlg_sub is drawn but has no rows while the model holds no
  // category, ai_identity has rows but no region, and dlg_title has neither. A refusal must leave
  // the list that is already open untouched, not close it or change half of its fields.
  const Case refused[] = {
      {"no category to show", "dlg_sub"},
      {"not drawn in the last paint", "ai_identity"},
      {"no such field", "dlg_title"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    open_option_list(s, c.field, drawn_fields());
    EXPECT_TRUE(s.option_open);
    EXPECT_EQ(s.option_field, "moment_len");
    EXPECT_EQ(s.option_anchor, (PanelRect{194, 236, 370, 264}));
  }
  // One category is enough for the call refused above to succeed. It replaces the open list
  // without closing it first, and the field and the rows change together.
  s.model.sub_cats = {{"c1", "group_work", "售前"}};
  open_option_list(s, "dlg_sub", drawn_fields());
  EXPECT_EQ(s.option_field, "dlg_sub");
  EXPECT_EQ(labels(s.option_items), (vector<string>{"工作 / 售前"}));

  // A pick stores the value under the field of the list, even the same text again, and closes it.
  s.option_field = "moment_len";
  // The rows are still those of dlg_sub here, so the picked text is in none of them: pick_option
  // stores the value it is given without looking it up in the list.
  s.form["moment_len"] = "中（3-4 句）";
  pick_option(s, "长（5 句以上）");
  EXPECT_EQ(s.form["moment_len"], "长（5 句以上）");
  EXPECT_FALSE(s.option_open);
  EXPECT_EQ(s.option_items.size(), 1u) << "the rows stay, undrawn";
}

TEST(PanelOptions, WhereTheFrameGoes) {
  struct Case {
    const char* name;
    PanelRect anchor;
    size_t rows;
    int32_t height;
    double dpi;
    OptionFrame want;
  };
  // At 96 DPI a row is 28 px and the frame adds a 4 px margin on each side, so six rows need 6 ×
  // 28 + 8 = 176 px and run from 264 to 440. Below the box is tried first and may end exactly on
  // the window's lower edge, then above it. At 144 DPI the row, the margin and the frame grow by
  // half: 42, 6 and 264 px.
  const Case cases[] = {
      {"down from the box", {10, 236, 186, 264}, 6, 680, 96, {{10, 264, 186, 440}, {14, 268, 182, 436}, 28, 0}},
      {"up, ending on the box", {194, 600, 370, 628}, 3, 680, 96, {{194, 508, 370, 600}, {198, 512, 366, 596}, 28, 0}},
      {"just fits below", {10, 500, 186, 528}, 5, 676, 96, {{10, 528, 186, 676}, {14, 532, 182, 672}, 28, 0}},
      {"no room either way: 4 px from the top", {20, 300, 340, 328}, 20, 680, 96,
       {{20, 4, 340, 572}, {24, 8, 336, 568}, 28, 0}},
      {"taller than the window: cut 4 px above its bottom", {20, 300, 340, 328}, 30, 680, 96,
       {{20, 4, 340, 676}, {24, 8, 336, 672}, 28, 176}},
      {"a tiny window keeps one row", {0, 10, 100, 30}, 3, 40, 96, {{0, 4, 100, 40}, {4, 8, 96, 36}, 28, 56}},
      {"144 DPI", {15, 354, 279, 396}, 6, 1020, 144, {{15, 396, 279, 660}, {21, 402, 273, 654}, 42, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OptionFrame f = option_frame(c.anchor, c.rows, c.height, c.dpi);
    EXPECT_EQ(f.frame, c.want.frame);
    EXPECT_EQ(f.rows, c.want.rows);
    EXPECT_EQ(f.row_height, c.want.row_height);
    // The greatest offset is the height of all rows less the part that shows: 30 rows take 840 px,
    // 664 show, 176 remain. In the tiny window the one-row minimum wins over the gap at the
    // bottom, so 84 - 28 = 56.
    EXPECT_EQ(f.max_scroll, c.want.max_scroll);
  }
}

// Fills the state directly, so no earlier paint or category is needed. The client size goes in as
// well because apply_wheel is passed no height. Label and value differ in each row, which shows
// whether the paint draws the one and records the other.
PanelState open_list(size_t rows, PanelRect anchor, PanelSize client = {380, 680}) {
  PanelState s;
  s.back_size = client;
  s.option_open = true;
  s.option_field = "dlg_sub";
  s.option_anchor = anchor;
  for (size_t i = 0; i < rows; ++i)
    s.option_items.push_back({"分类 " + std::to_string(i), "cat_" + std::to_string(i)});
  return s;
}

TEST(PanelOptions, TheFrameBlocksThenEachRowIsRecordedWithItsText) {
  PanelState s = open_list(3, {34, 200, 346, 228});
  // Hover is matched by action and not by pointer position, so this value lights the second row
  // and no other.
  const PanelAction hovered = PanelAction::text(ActionKind::PickOption, "cat_1");
  Canvas c = canvas_at(96, hovered);
  draw_option_list(c, s, 680);
  // One block for the frame, then three rows. The block has to come first, because a later region
  // wins where two overlap and a block after the rows would swallow their presses.
  ASSERT_EQ(c.regions.size(), 4u);
  EXPECT_TRUE(is_block(c.regions[0].action)) << "a press on the margin reaches nothing below";
  EXPECT_EQ(c.regions[0].rect, (PanelRect{34, 228, 346, 320})) << "3 × 28 + 8 high, as wide as the box";
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const HitRegion& r = c.regions[i + 1];
    EXPECT_TRUE(panel_action_eq(r.action, PanelAction::text(ActionKind::PickOption, "cat_" + std::to_string(i))));
    // The first row starts 4 px inside the frame, at 232. The third ends at 316, which leaves the
    // same margin above the frame's edge at 320.
    const int32_t top = 232 + 28 * static_cast<int32_t>(i);
    EXPECT_EQ(r.rect, (PanelRect{38, top, 342, top + 28}));
    const TextOp* t = text_op(c, "分类 " + std::to_string(i));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect, (PanelRect{46, top, 336, top + 28})) << "12 px right of the frame";
    EXPECT_EQ(t->format, text_format::kLeftMiddle);
    // A row without the pointer gets no fill of its own and shows the white of the frame.
    EXPECT_EQ(round_fill_over(c, r.rect), i == 1 ? std::optional(palette::kOptionHover) : std::nullopt);
  }
  EXPECT_EQ(round_fill_over(c, {34, 228, 346, 320}), palette::kWhite);
  EXPECT_EQ(outline_over(c, {34, 228, 346, 320}), palette::kLine);
  EXPECT_TRUE(ops_of<FillOp>(c).empty()) << "no backdrop";
}

TEST(PanelOptions, TheLastRowsOfALongListAreReachedByTheWheel) {
  PanelState s = open_list(40, {34, 300, 346, 328});
  // Marks on the offsets of the pages under the list. They must still read 7 after the wheel has
  // turned, or the page would move behind the open list.
  s.model.list_scroll = s.ai_scroll = s.manage_scroll = 7;
  Canvas first = canvas_at();
  draw_option_list(first, s, 680);
  const OptionFrame f = option_frame(s.option_anchor, 40, 680, 96);
  ASSERT_GT(f.max_scroll, 0);
  // 664 px of rows is not a whole number of them: the 24th starts at 652 and would end at 680, so
  // its region must be cut at 672. Otherwise a press on the frame's margin would pick it.
  for (const HitRegion& r : first.regions) {
    EXPECT_GE(r.rect.top, r.action.kind == ActionKind::Block ? 0 : f.rows.top);
    EXPECT_LE(r.rect.bottom, r.action.kind == ActionKind::Block ? 680 : f.rows.bottom);
  }
  EXPECT_TRUE(regions_of(first, ActionKind::PickOption).back().action.text() != "cat_39");

  // apply_wheel returns true while the offset moves and false once it is at the end, which ends
  // the loop.
  int turns = 0;
  while (apply_wheel(s, -120, 96)) ++turns;
  EXPECT_EQ(s.option_scroll, f.max_scroll);
  // A notch is 48 px and the division rounds up. With 1120 px of rows and 664 showing the end is
  // at 456, so ten notches are needed and the last moves just 24 px.
  EXPECT_EQ(turns, (f.max_scroll + 47) / 48);
  EXPECT_EQ(s.model.list_scroll, 7);
  EXPECT_EQ(s.ai_scroll, 7);
  EXPECT_EQ(s.manage_scroll, 7);
  Canvas last = canvas_at();
  draw_option_list(last, s, 680);
  const HitRegion bottom_row = regions_of(last, ActionKind::PickOption).back();
  EXPECT_EQ(bottom_row.action.text(), "cat_39");
  EXPECT_EQ(bottom_row.rect.bottom, f.rows.bottom) << "whole, on the rows' lower edge";
  EXPECT_EQ(kind_at(last, 100, bottom_row.rect.top + 5), ActionKind::PickOption);

  EXPECT_TRUE(apply_wheel(s, 120, 96));
  EXPECT_EQ(s.option_scroll, f.max_scroll - 48);
  // The paint writes the lowered offset back into the state, so the next wheel turn starts from
  // the real end and not from a number far beyond it.
  s.option_scroll = 100000;
  Canvas clamped = canvas_at();
  draw_option_list(clamped, s, 680);
  EXPECT_EQ(s.option_scroll, f.max_scroll) << "the paint lowers an offset past the end";

  // A list that shows whole ignores the wheel and so does everything under it.
  PanelState fits = open_list(3, {34, 300, 346, 328});
  fits.model.list_scroll = 7;
  // Three rows need 92 px and fit below the box, so the greatest offset is 0 and neither direction
  // can move anything.
  EXPECT_FALSE(apply_wheel(fits, -120, 96));
  EXPECT_FALSE(apply_wheel(fits, 120, 96));
  EXPECT_EQ(fits.option_scroll, 0);
  EXPECT_EQ(fits.model.list_scroll, 7);
}

TEST(PanelOptions, OverADialogTheListComesLastBeforeTheToast) {
  PanelState s = open_list(2, {34, 300, 346, 328});
  s.dialog.kind = DialogKind::ScriptEditor;
  s.toast_text = "已保存";
  // The same time is passed to the layout as the present, so the toast has just appeared and is
  // still drawn.
  s.toast_since = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  Canvas c = canvas_at();
  layout_panel(s, {380, 680}, c, s.toast_since, PanelRoutines{});
  const vector<ActionKind> kinds = kinds_of(c);
  ASSERT_GE(kinds.size(), 5u);
  // Counted from the end, so the test does not depend on how many regions the page and the dialog
  // record before their last one.
  const size_t n = kinds.size();
  EXPECT_EQ(kinds[n - 5], ActionKind::SubmitDialog);
  EXPECT_EQ(kinds[n - 4], ActionKind::Block) << "the frame";
  EXPECT_EQ(kinds[n - 3], ActionKind::PickOption);
  EXPECT_EQ(kinds[n - 2], ActionKind::PickOption);
  EXPECT_EQ(kinds[n - 1], ActionKind::Block) << "the toast";
  // The frame starts at 328 and its rows at 332 and x 38, so this point falls in the margin and
  // the next one in the first row.
  EXPECT_EQ(kind_at(c, 36, 330), ActionKind::Block) << "the frame's margin";
  EXPECT_EQ(kind_at(c, 100, 340), ActionKind::PickOption);
}

}  // namespace
