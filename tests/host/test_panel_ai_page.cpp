// The AI toolbox page: where each tool's rows lie at 96 and 144 DPI, the card heights, what the
// input, options, chips and run button show, the order of the page's regions, the result area's
// clip (cards scrolled up never take the title bar's or the form's presses) and the scroll clamp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_ai_page.h"
#include "panel/panel_paint.h"
#include "panel/panel_state.h"
#include "panel_canvas_probe.h"

namespace {

using namespace panel;
using namespace panel_probe;
using std::string;
using std::vector;

// Takes the state by reference because drawing writes the lowered scroll offset back into
// `ai_scroll`, which the scroll test reads after the call. It also sets `dpi` and `tab` on the
// state, so the canvas and the state agree on the scale and callers need not set either.
Canvas paint_page(PanelState& s, PanelSize client = {380, 680}, double dpi = 96,
                  std::optional<PanelAction> hovered = std::nullopt) {
  Canvas c = canvas_at(dpi, std::move(hovered));
  s.dpi = dpi;
  s.tab = 1;
  draw_ai_page(c, s, client);
  return c;
}

// A text of `n` characters.
string chars(size_t n) {
  // One-byte and multi-byte characters alternate, so byte and character counts differ: in UTF-8,
  // 10 characters take 20 bytes. Code that counted bytes would give wrong card heights.
  string out;
  for (size_t i = 0; i < n; ++i) out += i % 2 ? "好" : "a";
  return out;
}

// Every card has the same label and length, so all have the same height and a list's total is
// simple to work out by hand.
vector<AiResultItem> cards(size_t n, size_t length) {
  vector<AiResultItem> out;
  for (size_t i = 0; i < n; ++i) out.push_back({"安抚式", chars(length)});
  return out;
}

TEST(PanelAiPage, CardHeightsGrowByALinePer24CharactersUpToEight) {
  struct Case {
    size_t chars;
    double dpi;
    int32_t height;
  };
  // The line count is n / 24 + 1, held at 8, so exactly 24 characters already take a second line.
  // At 96 DPI the height is 42 + 16 × lines: 167 characters give 7 lines and 154, while 168 and
  // 5000 both give 8 lines and 170.
  const Case cases[] = {
      {0, 96, 58},    {23, 96, 58},   {24, 96, 74},   {47, 96, 74},  {167, 96, 154},
      {168, 96, 170}, {5000, 96, 170}, {0, 144, 87},  {168, 144, 255},  // 45 + 18 + 24 × lines
  };
  for (const Case& c : cases) EXPECT_EQ(ai_card_height(c.chars, c.dpi), c.height) << c.chars << " at " << c.dpi;
  // Characters, not bytes: 23 CJK characters still fit on one line.
  string wide;
  // In UTF-8 these 23 characters are 69 bytes. Counted as bytes they would make 3 lines and a card
  // 90 high, so the 58 px fill expected below would not be found.
  for (int i = 0; i < 23; ++i) wide += "字";
  PanelState s;
  s.ai_results = {{"回复", wide}};
  const Canvas c = paint_page(s);
  EXPECT_TRUE(round_fill_over(c, {10, 344, 370, 402})) << "one line, 58 high";
}

TEST(PanelAiPage, RowsOfEachToolAtEachDpi) {
  struct Case {
    size_t tool;
    double dpi;
    AiPageRows rows;
  };
  // Values are tops in the order tools, label, input, input bottom, options, counts, run, results.
  // Tools without a count row give `counts` the same value as `run`. The 144 DPI rows are the 96
  // DPI ones times 1.5, such as 302 to 453.
  const Case cases[] = {
      {0, 96, {88, 124, 144, 228, 236, 270, 302, 344}},
      {1, 96, {88, 124, 144, 228, 236, 270, 270, 312}},
      {2, 96, {88, 124, 144, 228, 236, 270, 270, 312}},
      {7, 96, {88, 124, 144, 228, 236, 270, 270, 312}},  // any other number is the social post
      {0, 144, {132, 186, 216, 342, 354, 405, 453, 516}},
      {1, 144, {132, 186, 216, 342, 354, 405, 405, 468}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " at " << c.dpi);
    const AiPageRows r = ai_page_rows(c.tool, c.dpi);
    // Comparing whole vectors makes a failure print all eight rows together, so a shift that
    // starts at one row is easy to see.
    EXPECT_EQ((vector<int32_t>{r.tools, r.label, r.input, r.input_bottom, r.options, r.counts, r.run, r.results}),
              (vector<int32_t>{c.rows.tools, c.rows.label, c.rows.input, c.rows.input_bottom, c.rows.options,
                               c.rows.counts, c.rows.run, c.rows.results}));
  }
  // The 32 px are a 26 px chip, 270 to 296, and the 6 px gap under it.
  EXPECT_EQ(ai_page_rows(0, 96).run - ai_page_rows(1, 96).run, 32) << "no count row: the button 32 px higher";
}

TEST(PanelAiPage, RegionsInDrawingOrderForEachTool) {
  using K = ActionKind;
  struct Case {
    size_t tool;
    string input;
    string left, right;
    bool counts;
  };
  const Case cases[] = {
      {0, "ai_msg", "ai_identity", "ai_scene", true},
      {1, "polish_msg", "polish_style", "polish_target", false},
      {2, "moments_msg", "moment_style", "moment_len", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    PanelState s;
    s.logged_in = true;
    s.ai_tool = c.tool;
    s.ai_results = cards(2, 10);
    const Canvas canvas = paint_page(s);
    vector<string> got;
    for (const HitRegion& r : canvas.regions) {
      string payload;
      // The payload is read only through the accessor that matches its class. Kinds with neither a
      // text nor an index keep an empty payload and appear as a bare "33:".
      if (payload_class(r.action.kind) == PayloadClass::Text) payload = r.action.text();
      if (payload_class(r.action.kind) == PayloadClass::Index) payload = std::to_string(r.action.index());
      got.push_back(std::to_string(static_cast<int>(r.action.kind)) + ":" + payload);
    }
    // These are the integer values of `ActionKind`, so renumbering the enum breaks this list even
    // when the page is unchanged.
    vector<string> want = {"1:", "2:", "3:0", "3:1", "3:2", "47:" + c.input, "48:" + c.left, "48:" + c.right};
    // Order is part of the comparison: the count chips must come after the option boxes and before
    // the run button.
    if (c.counts) want.insert(want.end(), {"32:0", "32:1", "32:2"});
    // Each card adds its three regions in the order 35, 34, 36, all carrying the card's index,
    // before the next card starts.
    want.insert(want.end(), {"33:", "35:0", "34:0", "36:0", "35:1", "34:1", "36:1", "41:"});
    EXPECT_EQ(got, want);
    // The tool chips share the inner width; the option boxes halve it.
    EXPECT_EQ(regions_of(canvas, K::PickAiTool)[0].rect, (PanelRect{10, 88, 127, 116}));
    // Three chips with two 4 px gaps share 360 px: 352 / 3 rounds down to 117, so the last chip
    // ends at 369, one pixel short of the input's right edge.
    EXPECT_EQ(regions_of(canvas, K::PickAiTool)[2].rect, (PanelRect{252, 88, 369, 116}));
    EXPECT_EQ(regions_of(canvas, K::EditField)[0].rect, (PanelRect{10, 144, 370, 228}));
    EXPECT_EQ(regions_of(canvas, K::OpenOptions)[0].rect, (PanelRect{10, 236, 186, 264}));
    EXPECT_EQ(regions_of(canvas, K::OpenOptions)[1].rect, (PanelRect{194, 236, 370, 264}));
  }
}

TEST(PanelAiPage, ChipsInputOptionsAndTheRunButton) {
  // One state runs through all the blocks below, so each starts with what the earlier ones set;
  // their order matters.
  PanelState s;
  {
    SCOPED_TRACE("a fresh page: smart reply lit, no count chip lit, the placeholder and the defaults");
    // `ai_msg` and `ai_scene` are present but empty while `ai_identity` is absent, which covers
    // both ways an option can lack a value.
    s.form["ai_msg"] = "";
    s.form["ai_scene"] = "";
    const Canvas c = paint_page(s);
    EXPECT_EQ(round_fill_over(c, {10, 88, 127, 116}), palette::kAccent);
    EXPECT_EQ(round_fill_over(c, {131, 88, 248, 116}), palette::kChip);
    for (int32_t left : {10, 66, 122}) EXPECT_EQ(round_fill_over(c, {left, 270, left + 50, 296}), palette::kChip);
    // An assertion that stops the test, because the next lines dereference the pointer.
    ASSERT_NE(text_op(c, "点这里开始输入…"), nullptr);
    EXPECT_EQ(text_op(c, "点这里开始输入…")->colour, palette::kFaint);
    EXPECT_EQ(text_op(c, "点这里开始输入…")->rect, (PanelRect{18, 148, 364, 228}));
    EXPECT_EQ(text_op(c, "点这里开始输入…")->format, text_format::kWrapped);
    EXPECT_NE(text_op(c, "客户"), nullptr) << "a missing option shows its default";
    EXPECT_NE(text_op(c, "职场社交"), nullptr) << "an empty option shows its default";
    EXPECT_NE(text_op(c, "对方发的消息"), nullptr);
    EXPECT_EQ(round_fill_over(c, {10, 302, 370, 336}), palette::kAccent);
    EXPECT_EQ(text_op(c, "✨ 生成回复")->colour, palette::kWhite);
    EXPECT_EQ(text_op(c, "✨ 生成回复")->font, kFontTitle);
  }
  {
    SCOPED_TRACE("a chosen count, a typed message and a picked option");
    // The choice is a chip index, not a number of replies: 1 lights the second chip, "3 条", at 66
    // to 116.
    s.ai_count_choice = 1;
    s.form["ai_msg"] = "在吗？";
    s.form["ai_identity"] = "领导";
    const Canvas c = paint_page(s);
    EXPECT_EQ(round_fill_over(c, {66, 270, 116, 296}), palette::kAccent);
    EXPECT_EQ(text_op(c, "3 条")->colour, palette::kWhite);
    EXPECT_EQ(text_op(c, "5 条")->colour, palette::kText);
    EXPECT_EQ(text_op(c, "在吗？")->colour, palette::kText);
    EXPECT_EQ(text_op(c, "点这里开始输入…"), nullptr);
    EXPECT_NE(text_op(c, "领导"), nullptr);
    EXPECT_EQ(text_op(c, "客户"), nullptr);
  }
  {
    SCOPED_TRACE("the input being edited: its frame lit and empty");
    s.focused_field = "ai_msg";
    const Canvas c = paint_page(s);
    EXPECT_EQ(outline_over(c, {10, 144, 370, 228}), palette::kAccent);
    EXPECT_EQ(text_op(c, "在吗？"), nullptr);
    // `polish_msg` belongs to another tool, so the text is hidden only when the focused name
    // matches the input on show.
    s.focused_field = "polish_msg";
    EXPECT_NE(text_op(paint_page(s), "在吗？"), nullptr) << "another field's edit leaves this text drawn";
    s.focused_field.reset();
  }
  {
    SCOPED_TRACE("busy: pale, 生成中…, still a run region");
    s.ai_busy = true;
    // Tool 2 has no count row, so the button is expected at 270 instead of 302.
    s.ai_tool = 2;
    const Canvas c = paint_page(s);
    EXPECT_EQ(round_fill_over(c, {10, 270, 370, 304}), palette::kAiRunBusy);
    EXPECT_NE(text_op(c, "生成中…"), nullptr);
    EXPECT_EQ(text_op(c, "📷 生成文案"), nullptr);
    // The run region remains while busy, so drawing alone does not stop a second press; whatever
    // handles the action still receives it.
    ASSERT_EQ(regions_of(c, ActionKind::RunAiTool).size(), 1u);
    EXPECT_EQ(regions_of(c, ActionKind::RunAiTool)[0].rect, (PanelRect{10, 270, 370, 304}));
    EXPECT_NE(text_op(c, "主题 / 想发什么"), nullptr);
    EXPECT_NE(text_op(c, "中（3-4 句）"), nullptr);
    EXPECT_TRUE(regions_of(c, ActionKind::PickAiCount).empty());
  }
}

TEST(PanelAiPage, MessageAndCards) {
  PanelState s;
  s.ai_message = "AI 没有返回有效内容";
  // 30 characters take two lines and a 74 px card; 3 characters take one line and 58 px.
  s.ai_results = {{"安抚式的超长标签用来检查裁切", chars(30)}, {"回复", chars(3)}};
  const Canvas c = paint_page(s);
  const TextOp* message = text_op(c, "AI 没有返回有效内容");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->rect, (PanelRect{10, 344, 370, 404}));
  EXPECT_EQ(message->colour, palette::kError);
  // The first card below the message's 62 px, two lines high; the second after an 8 px gap.
  EXPECT_EQ(round_fill_over(c, {10, 406, 370, 480}), palette::kAiCard);
  EXPECT_EQ(outline_over(c, {10, 406, 370, 480}), palette::kLine);
  EXPECT_EQ(text_op(c, "安抚式的超长标签用来检查裁切")->rect, (PanelRect{18, 410, 100, 430})) << "the label is cut at 82 px";
  EXPECT_EQ(text_op(c, chars(30))->rect, (PanelRect{18, 432, 362, 476}));
  EXPECT_EQ(regions_of(c, ActionKind::SendAiResult)[0].rect, (PanelRect{270, 410, 314, 430}));
  EXPECT_EQ(regions_of(c, ActionKind::CopyAiResult)[0].rect, (PanelRect{318, 410, 362, 430}));
  EXPECT_EQ(regions_of(c, ActionKind::SaveAiResult)[0].rect, (PanelRect{18, 456, 94, 476}));
  EXPECT_EQ(text_op(c, "存为话术")->colour, palette::kSecondary);
  // The first card ends at 480, the gap puts the second at 488, and its buttons start 4 px inside,
  // at 492.
  EXPECT_EQ(regions_of(c, ActionKind::SendAiResult)[1].rect, (PanelRect{270, 492, 314, 512}));
  EXPECT_EQ(regions_of(c, ActionKind::SaveAiResult)[1].action.index(), 1u);
}

// The limit is the content height less the view height, never below 0. Each card counts with its 8
// px gap, the last one too: 5 × (170 + 8) = 890, less the view of 680 - 40 - 344 = 296, leaves
// 594. A message adds 62, giving 656. At a window height of 300 the view would be negative, so it
// is held at 1 and 66 - 1 leaves 65.
TEST(PanelAiPage, TheScrollIsLoweredToWhatTheResultsNeed) {
  struct Case {
    const char* name;
    size_t cards, length;
    bool message;
    int32_t height, scroll, kept;
  };
  // At 96 DPI smart reply's results start at 344; the footer takes the last 40 px.
  const Case cases[] = {
      {"nothing to show", 0, 0, false, 680, 500, 0},
      {"cards that fit", 3, 10, false, 680, 100, 0},
      {"tall cards: 890 in a view of 296", 5, 200, false, 680, 1000, 594},
      {"an offset within the limit stays", 5, 200, false, 680, 100, 100},
      {"the message counts", 5, 200, true, 680, 1000, 656},
      {"a window too short for the results: a view of 1", 1, 10, false, 300, 500, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    s.ai_results = cards(c.cards, c.length);
    if (c.message) s.ai_message = "网络错误";
    s.ai_scroll = c.scroll;
    // The canvas is not needed; the result is the offset left in the state.
    paint_page(s, {380, c.height});
    EXPECT_EQ(s.ai_scroll, c.kept);
  }
}

TEST(PanelAiPage, ScrolledCardsStayInTheResultAreaAndLeaveTheTitleBarLive) {
  PanelState s;
  s.ai_results = cards(5, 200);
  s.tab = 1;
  // The first card's top moves to 344 - 334 = 10, so its send and copy buttons would span 14 to
  // 34, across the title bar probes at y = 20.
  s.ai_scroll = 334;  // the first card's links level with the title bar's buttons
  PanelRoutines none;
  Canvas c = canvas_at();
  // The whole panel is laid out, not just the page, so the title bar's regions compete with the
  // cards' for the same presses.
  layout_panel(s, {380, 680}, c, {}, none);
  // The limit for these cards is 594, so 334 must survive; a lowered offset would move the cards
  // away from the title bar and make the probes prove nothing.
  ASSERT_EQ(s.ai_scroll, 334);
  const vector<const ClipOp*> clips = ops_of<ClipOp>(c);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->rect, (PanelRect{0, 344, 380, 640}));
  // The second clip has no rectangle: it lifts the first, so what is drawn afterwards is not cut
  // to the result area.
  EXPECT_FALSE(clips[1]->rect);
  for (ActionKind kind : {ActionKind::SendAiResult, ActionKind::CopyAiResult, ActionKind::SaveAiResult}) {
    // Card tops are 10, 188, 366, 544 and 722, so only the third and fourth cards overlap the
    // area. The fourth's save link, at 690 to 710, lies below 640 and must leave no region there.
    for (const HitRegion& r : regions_of(c, kind)) {
      EXPECT_GE(r.rect.top, 344) << static_cast<int>(kind);
      EXPECT_LE(r.rect.bottom, 640) << static_cast<int>(kind);
    }
  }
  struct Probe {
    int32_t x, y;
    ActionKind kind;
  };
  // The last probe shows that visible cards still take presses: the third card's copy button
  // starts at 366 + 4 = 370.
  const Probe probes[] = {
      {330, 20, ActionKind::MinimizePanel}, {355, 20, ActionKind::HidePanel}, {300, 20, ActionKind::TogglePin},
      {275, 20, ActionKind::ToggleSnap},    {100, 180, ActionKind::EditField}, {100, 250, ActionKind::OpenOptions},
      {100, 320, ActionKind::RunAiTool},    {340, 370, ActionKind::CopyAiResult},
  };
  for (const Probe& p : probes) EXPECT_EQ(kind_at(c, p.x, p.y), p.kind) << p.x << "," << p.y;
  // A card cut by the area's top keeps only the part that shows.
  s.ai_scroll = 350;
  Canvas cut = canvas_at();
  layout_panel(s, {380, 680}, cut, {}, none);
  for (const HitRegion& r : regions_of(cut, ActionKind::SendAiResult)) EXPECT_GE(r.rect.top, 344);
}

}  // namespace
