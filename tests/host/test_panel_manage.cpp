// The management page: where each row, mark, tile and button lies and in which order its regions
// are recorded, at 96 and 144 DPI; its texts and colours; the account block; the phone mask; the
// scroll limit, thumb and band; and that nothing under the band or beside its controls is live.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/panel_model.h"
#include "panel/panel_canvas.h"
#include "panel/panel_manage_page.h"
#include "panel/panel_paint.h"
#include "panel/panel_state.h"
#include "panel_canvas_probe.h"

namespace {

using namespace panel;
using std::string;
using std::vector;

// The expected colours stand here as literals, so a change to any of these three in the page's own
// code shows up as a failed comparison.
constexpr Colour kBand = rgb(0xF7F7FB);
constexpr Colour kHover = rgb(0xF2F3FB);
constexpr Colour kTile = rgb(0xF9F9F9);

// Two groups (one private) with three categories, one of them under no group; four scripts, two
// of them hidden by the search.
PanelState small_library() {
  PanelState s;
  s.model.groups = {{"g1", "售前", "🛒", "shared"}, {"g2", "我的", "🔒", "private"}};
  // Category cx names a group that does not exist, so it must be drawn nowhere; TextsAndColours
  // checks that its line is missing.
  s.model.sub_cats = {{"c1", "g1", "发货"}, {"c2", "g1", "退款"}, {"cx", "nowhere", "孤儿"}, {"c3", "g2", "日常"}};
  // Three scripts go to c1, none to c2 and one to c3, which gives the counts 3, 0 and 1 expected
  // in the category rows.
  s.model.templates = {{"srv_1", 1, "快递", "x", "c1", false},
                       {"srv_2", 2, "物流", "y", "c1", false},
                       {"srv_3", 3, "快递单号", "z", "c1", false},
                       {"srv_4", 4, "早安", "w", "c3", false}};
  s.model.search_text = "快递";
  // The filter works on the templates and the search text, so both have to be in place before this
  // call.
  library::refilter_templates(s.model);
  return s;
}

// Runs the page routine alone, without the rest of the panel, and returns what it recorded. The
// DPI goes into both the canvas and the state, so the two agree. The state is taken by reference
// because drawing may write a lowered manage_scroll back into it.
Canvas paint(PanelState& s, PanelSize client, double dpi = 96, std::optional<PanelAction> hovered = std::nullopt) {
  Canvas c;
  c.dpi = dpi;
  c.hovered = std::move(hovered);
  s.dpi = dpi;
  draw_manage_page(c, s, client);
  return c;
}

// Finds the first text operation whose text matches exactly, or null. The pointer leads into the
// canvas's own list, so the canvas must outlive it and its operations must not change meanwhile.
const TextOp* text_op(const Canvas& c, std::string_view text) {
  for (const DrawOp& op : c.ops)
    if (const auto* t = std::get_if<TextOp>(&op); t && t->text == text) return t;
  return nullptr;
}
// Looks for the first rounded fill with exactly this rectangle; a later fill on the same rectangle
// is not seen. With no match the result is empty, which compares unequal to any colour, so a
// missing fill fails the caller's check too.
std::optional<Colour> round_fill_over(const Canvas& c, PanelRect rect) {
  for (const DrawOp& op : c.ops)
    if (const auto* f = std::get_if<RoundFillOp>(&op); f && f->rect == rect) return f->colour;
  return std::nullopt;
}

// A flat copy of a hit region that can be written as a literal and compared as a whole: kind,
// payload and rectangle must all be equal.
struct Region {
  ActionKind kind;
  string payload;
  PanelRect rect;
  bool operator==(const Region&) const = default;
  const string& action_text() const { return payload; }
};
vector<Region> regions(const Canvas& c) {
  vector<Region> out;
  for (const HitRegion& r : c.regions) {
    // The text of an action is read just for kinds whose payload is text; other kinds get an empty
    // string, which is why the tile and button rows in the tables carry "".
    const bool text = payload_class(r.action.kind) == PayloadClass::Text;
    out.push_back({r.action.kind, text ? r.action.text() : "", r.rect});
  }
  return out;
}

TEST(PanelManagePage, RegionsInDrawingOrderAtEachDpi) {
  using K = ActionKind;
  // The order of the regions matters as much as their place. A delete mark lies inside its
  // category row, so it is recorded after the row; the last test expects a press at (350, 157),
  // which both contain, to reach the mark.
  struct Case {
    double dpi;
    PanelSize client;
    vector<Region> regions;
  };
  // At 96 DPI a row is 26 high and the next starts 28 lower: 144, 172, then the link at 200. The
  // next group's heading follows 34 below the link, at 234, and its first row at 234 + 28 = 262. A
  // mark is inset by 3 from the row's top and bottom: 147 to 167 in 144 to 170.
  const Case cases[] = {
      {96,
       {380, 680},
       {{K::CloseManage, "", {296, 51, 370, 77}},
        {K::ShowCategory, "c1", {22, 144, 368, 170}},
        {K::DeleteManagedItem, "c1", {342, 147, 364, 167}},
        {K::ShowCategory, "c2", {22, 172, 368, 198}},
        {K::DeleteManagedItem, "c2", {342, 175, 364, 195}},
        {K::NewCategoryInGroup, "g1", {22, 200, 132, 226}},
        {K::ShowCategory, "c3", {22, 262, 368, 288}},
        {K::DeleteManagedItem, "c3", {342, 265, 364, 285}},
        {K::NewCategoryInGroup, "g2", {22, 290, 132, 316}},
        {K::ExportScripts, "", {12, 356, 186, 402}},
        {K::ImportScripts, "", {194, 356, 368, 402}},
        {K::NewScript, "", {12, 408, 186, 454}},
        {K::ClearScripts, "", {194, 408, 368, 454}},
        {K::OpenLogin, "", {12, 522, 132, 554}}}},
      // Each length is scaled and rounded on its own: s(5) = 8, s(31) = 47, s(3) = 5.
      {144,
       {570, 1020},
       {{K::CloseManage, "", {444, 77, 555, 116}},
        {K::ShowCategory, "c1", {33, 216, 552, 255}},
        {K::DeleteManagedItem, "c1", {513, 221, 546, 250}},
        {K::ShowCategory, "c2", {33, 258, 552, 297}},
        {K::DeleteManagedItem, "c2", {513, 263, 546, 292}},
        {K::NewCategoryInGroup, "g1", {33, 300, 198, 339}},
        {K::ShowCategory, "c3", {33, 393, 552, 432}},
        {K::DeleteManagedItem, "c3", {513, 398, 546, 427}},
        {K::NewCategoryInGroup, "g2", {33, 435, 198, 474}},
        {K::ExportScripts, "", {18, 534, 279, 603}},
        {K::ImportScripts, "", {291, 534, 552, 603}},
        {K::NewScript, "", {18, 612, 279, 681}},
        {K::ClearScripts, "", {291, 612, 552, 681}},
        {K::OpenLogin, "", {18, 783, 198, 831}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    PanelState s = small_library();
    const Canvas canvas = paint(s, c.client, c.dpi);
    EXPECT_EQ(regions(canvas), c.regions);
    // The content is shorter than the view at both sizes, so painting has to leave the offset at
    // 0.
    EXPECT_EQ(s.manage_scroll, 0);
  }
}

TEST(PanelManagePage, TextsAndColours) {
  PanelState s = small_library();
  const Canvas c = paint(s, {380, 680});
  struct Expect {
    string text;
    PanelRect rect;
    Colour colour;
    int font;
    uint32_t format;
  };
  const Expect expected[] = {
      {"🔧 管理", {12, 46, 160, 82}, palette::kText, kFontTitle, text_format::kLeftMiddle},
      {"一级导航", {12, 90, 368, 112}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle},
      {"售前 🛒", {12, 116, 368, 142}, palette::kText, kFontTitle, text_format::kLeftMiddle},
      {"共享（团队可见）", {12, 116, 360, 142}, palette::kFaint, kFontSmall, text_format::kRightMiddle},
      {"私人（子账号不可见）", {12, 234, 360, 260}, palette::kFaint, kFontSmall, text_format::kRightMiddle},
      // The count takes every script of the category, those the search hides too.
      {"发货  (3 条)", {30, 144, 338, 170}, palette::kText, kFontBody, text_format::kLeftEllipsis},
      {"退款  (0 条)", {30, 172, 338, 198}, palette::kText, kFontBody, text_format::kLeftEllipsis},
      {"日常  (1 条)", {30, 262, 338, 288}, palette::kText, kFontBody, text_format::kLeftEllipsis},
      {"＋ 新增二级分类", {22, 200, 132, 226}, palette::kAccent, kFontBody, text_format::kLeftMiddle},
      {"数据", {12, 330, 368, 352}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle},
      {"📊 导出话术", {20, 360, 180, 382}, palette::kText, kFontBodyBold, text_format::kLeftMiddle},
      {"CSV · Excel 可打开", {20, 380, 180, 400}, palette::kFaint, kFontSmall, text_format::kLeftMiddle},
      {"谨慎操作", {202, 432, 362, 452}, palette::kFaint, kFontSmall, text_format::kLeftMiddle},
      {"👤 账号", {12, 466, 368, 488}, palette::kSecondary, kFontSmall, text_format::kLeftMiddle},
      {"未登录", {12, 492, 368, 518}, palette::kSecondary, kFontBody, text_format::kLeftMiddle},
      {"登录 / 注册", {12, 522, 132, 554}, palette::kWhite, kFontBody, text_format::kCentred},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.text);
    const TextOp* t = text_op(c, e.text);
    // The assertion ends the test on a missing text, before the null pointer would be read below.
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rect, e.rect);
    EXPECT_EQ(t->colour, e.colour);
    EXPECT_EQ(t->font, e.font);
    EXPECT_EQ(t->format, e.format);
  }
  EXPECT_FALSE(text_op(c, "孤儿  (0 条)")) << "a category of no group is in no group";
  EXPECT_EQ(round_fill_over(c, {22, 144, 368, 170}), palette::kWhite);
  EXPECT_EQ(round_fill_over(c, {12, 356, 186, 402}), kTile);
  // The border lies on the tile's own edges, like the border of every row and card of the panel.
  EXPECT_EQ(panel_probe::outline_over(c, {12, 356, 186, 402}), palette::kLine);
  EXPECT_EQ(round_fill_over(c, {12, 522, 132, 554}), palette::kAccent);
  // std::get throws if the operation is of another kind, so these lines also require the first two
  // operations to be plain fills: the ground from the header's lower edge at 46 down to the
  // client's bottom, then a fill in the band colour.
  const FillOp& ground = std::get<FillOp>(c.ops[0]);
  EXPECT_EQ(ground.rect, (PanelRect{0, 46, 380, 680}));
  EXPECT_EQ(std::get<FillOp>(c.ops[1]).colour, kBand);
}

TEST(PanelManagePage, GroupNotesAndAnEmptyGroupList) {
  struct Case {
    string type;
    string note;
  };
  // The type is compared exactly: "Private" with a capital and an empty type both get the shared
  // note.
  for (const Case& c : vector<Case>{{"private", "私人（子账号不可见）"}, {"Private", "共享（团队可见）"}, {"", "共享（团队可见）"}}) {
    SCOPED_TRACE(c.type);
    PanelState s;
    s.model.groups = {{"g", "组", "📁", c.type}};
    const Canvas canvas = paint(s, {380, 680});
    EXPECT_TRUE(text_op(canvas, c.note));
    ASSERT_TRUE(text_op(canvas, "＋ 新增二级分类"));
    EXPECT_EQ(text_op(canvas, "＋ 新增二级分类")->rect.top, 116 + 28) << "no categories: the link right below";
  }
  PanelState none;
  // Cleared explicitly, so the case does not depend on what a default model holds.
  none.model.groups.clear();
  const Canvas canvas = paint(none, {380, 680});
  ASSERT_TRUE(text_op(canvas, "数据"));
  // The content starts at 90, the navigation heading takes 26 and a gap of 6 follows, so the data
  // heading lies at 122 when no group comes between.
  EXPECT_EQ(text_op(canvas, "数据")->rect.top, 90 + 26 + 6);
}

TEST(PanelManagePage, TheAccountBlock) {
  struct Case {
    const char* why;
    bool admin;
    vector<SubAccount> members;
    vector<string> lines;        // member lines, in order
    vector<string> marks;        // their delete payloads
    bool new_member_button;
    int32_t logout_top;
  };
  // The phone row at 492 (+24, +4), the heading at 520 (+24): members from 544.
  const Case cases[] = {
      {"an owner with two members, one disabled, one unnamed", true,
       {{5, "1002", "小王", "active"}, {-7, "1003", "", "disabled"}},
       {"工号 1002  小王  ", "工号 1003  员工  （已停用）"}, {"acc:5", "acc:-7"}, true, 544 + 56 + 38},
      {"a member without the flag: log-out follows the list", false, {{5, "1002", "小王", ""}},
       {"工号 1002  小王  （已停用）"}, {"acc:5"}, false, 544 + 28},
      {"no members", true, {}, {}, {}, true, 544 + 24 + 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelState s = small_library();
    s.account = AccountInfo{"13800138000", "甲", c.admin ? "owner" : "member", c.admin};
    s.sub_accounts = c.members;
    const Canvas canvas = paint(s, {380, 680});
    ASSERT_TRUE(text_op(canvas, "138****8000"));
    EXPECT_EQ(text_op(canvas, "138****8000")->rect, (PanelRect{82, 492, 368, 514}));
    EXPECT_EQ(text_op(canvas, "手机号")->rect, (PanelRect{12, 492, 82, 514}));
    ASSERT_TRUE(text_op(canvas, "子账号"));
    EXPECT_EQ(text_op(canvas, "子账号")->rect, (PanelRect{12, 520, 368, 542}));
    EXPECT_EQ(text_op(canvas, "还没有子账号") != nullptr, c.members.empty());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const TextOp* line = text_op(canvas, c.lines[i]);
      ASSERT_TRUE(line) << c.lines[i];
      // Rows step by 28 but are 26 high, like the category rows, so the second member's line runs
      // from 572 to 598.
      const int32_t top = 544 + 28 * static_cast<int32_t>(i);
      EXPECT_EQ(line->rect, (PanelRect{12, top, 338, top + 26}));
      EXPECT_EQ(line->format, text_format::kLeftEllipsis);
      // Any status other than "active" counts as disabled, the empty one included: the line turns
      // to the secondary colour and gets the disabled note.
      EXPECT_EQ(line->colour, c.members[i].status == "active" ? palette::kText : palette::kSecondary);
    }
    vector<string> marks;
    vector<PanelRect> mark_rects;
    // Categories and members share the DeleteManagedItem kind. The "acc:" prefix tells them apart,
    // since a category's payload is its bare id; a negative member id keeps its sign, as in
    // "acc:-7".
    for (const Region& r : regions(canvas))
      if (r.kind == ActionKind::DeleteManagedItem && r.payload.starts_with("acc:")) {
        marks.push_back(r.payload);
        mark_rects.push_back(r.rect);
      }
    EXPECT_EQ(marks, c.marks);
    if (!mark_rects.empty()) {
      EXPECT_EQ(mark_rects[0], (PanelRect{342, 547, 364, 567}));
    }
    const vector<Region> all = regions(canvas);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Region& r) { return r.kind == ActionKind::AddSubAccount; }),
              c.new_member_button ? 1 : 0);
    // Log-out is the last region because the page is not scrolled; on a scrolled page the band's
    // back button would come after it.
    ASSERT_EQ(all.back().kind, ActionKind::Logout);
    EXPECT_EQ(all.back().rect, (PanelRect{12, c.logout_top, 132, c.logout_top + 30}));
    EXPECT_EQ(round_fill_over(canvas, all.back().rect), rgb(0xF6E7E7));
    EXPECT_EQ(text_op(canvas, "退出登录")->colour, palette::kError);
  }
}

TEST(PanelManagePage, PhoneMaskCountsCharacters) {
  // From 11 characters on, the first three stay, the next four become stars and the rest follows:
  // "+8613800138000" keeps "+86", loses "1380" and ends in "0138000". Ten characters stay whole.
  // The full-width digits take three bytes each in UTF-8, so counting bytes would cut in the wrong
  // place, and would mask the last case.
  const std::pair<string, string> cases[] = {
      {"", ""},
      {"1380013800", "1380013800"},
      {"13800138000", "138****8000"},
      {"+8613800138000", "+86****0138000"},
      {"１３８００１３８０００", "１３８****８０００"},
      {"电话号码一二三四五六", "电话号码一二三四五六"},
  };
  for (const auto& [phone, shown] : cases) EXPECT_EQ(masked_phone(phone), shown) << phone;
}

TEST(PanelManagePage, TheRightTileColumnTakesTheOddPixel) {
  PanelState s;
  const Canvas c = paint(s, {381, 680});  // 381 - 8 - 24 = 349: each tile 174 wide
  vector<PanelRect> tiles;
  // This selects the tiles by the order of the enumerators from ExportScripts to ClearScripts, so
  // inserting another drawn action between them would break the count of four below.
  for (const Region& r : regions(c))
    if (r.kind >= ActionKind::ExportScripts && r.kind <= ActionKind::ClearScripts) tiles.push_back(r.rect);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[1].left, 12 + 174 + 8);
  // Both tiles are 174 wide: the right one runs from 194 to 368, and the odd pixel is left beside
  // it, making the space there 13 instead of 12.
  EXPECT_EQ(381 - tiles[1].right, 13) << "one pixel more than the margin";
  EXPECT_EQ(tiles[0].right - tiles[0].left, 174);
}

TEST(PanelManagePage, ScrollLimitAndThumb) {
  struct Case {
    int32_t content, view, offset;
    std::optional<ThumbSpan> thumb;
  };
  // The height is view * view / content, here 500 * 500 / 1000 = 250, and the offset is spread
  // over the remaining 250: offset 250 of 500 gives 90 + 125 = 215. In the last case the height
  // would be 2, so it is raised to 24 and the travel becomes 476. Content that just fits has no
  // thumb.
  const Case cases[] = {
      {500, 500, 0, std::nullopt},
      {1000, 500, 0, ThumbSpan{90, 250}},
      {1000, 500, 500, ThumbSpan{340, 250}},
      {1000, 500, 250, ThumbSpan{215, 250}},
      {100000, 500, 99500, ThumbSpan{90 + 476, 24}},  // never shorter than the least height
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(manage_thumb(c.content, c.view, c.offset, 90, 24), c.thumb);
  }
  EXPECT_EQ(manage_max_scroll(1000, 500), 500);
  // Content shorter than the view gives 0, not a negative limit.
  EXPECT_EQ(manage_max_scroll(400, 500), 0);
}

// Many categories in one group: the page is far taller than the panel.
PanelState long_library() {
  PanelState s;
  s.model.groups = {{"g1", "售前", "🛒", "shared"}};
  // The ids follow the drawing order, so a row's id tells its index: c5 is the sixth row.
  for (int i = 0; i < 30; ++i) s.model.sub_cats.push_back({"c" + std::to_string(i), "g1", "分类" + std::to_string(i)});
  return s;
}

TEST(PanelManagePage, TheOffsetIsLoweredForTheNextPaint) {
  // Content: 26 + 28 + 30 * 28 + 34 + 32 + 104 + 6 + 26 + 70 = 1166; view 680 - 90 = 590.
  struct Case {
    const char* why;
    int categories;
    int32_t offset, kept;
    bool thumb;
  };
  const Case cases[] = {
      {"within the limit", 30, 300, 300, true},
      {"past the end: lowered to the limit", 30, 5000, 1166 - 590, true},
      {"the content fits: any offset goes to 0, no thumb", 2, 40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelState s = long_library();
    // Keeping two of the thirty categories shortens the content by 28 * 28 to 382, well below the
    // view of 590.
    s.model.sub_cats.resize(static_cast<size_t>(c.categories));
    s.manage_scroll = c.offset;
    const Canvas canvas = paint(s, {380, 680});
    // Drawing writes the usable offset back to the state, so a value past the end does not survive
    // the paint.
    EXPECT_EQ(s.manage_scroll, c.kept);
    bool thumb = false;
    for (const DrawOp& op : canvas.ops)
      if (const auto* f = std::get_if<RoundFillOp>(&op); f && f->colour == palette::kScrollIndicator) {
        thumb = true;
        EXPECT_EQ(f->rect.left, 374);
        EXPECT_EQ(f->rect.right, 377);
        // Whole-number division gives 298, leaving 292 to travel. Offset 300 of 576 puts the top
        // at 90 + 152 = 242; at the limit the top is 382 and the thumb ends exactly at the
        // client's bottom, 680.
        const int32_t height = 590 * 590 / 1166;
        EXPECT_EQ(f->rect.bottom - f->rect.top, height);
        EXPECT_EQ(f->rect.top, 90 + (590 - height) * c.kept / (1166 - 590));
      }
    EXPECT_EQ(thumb, c.thumb);
  }
}

TEST(PanelManagePage, ScrolledContentGoesUnderTheBand) {
  PanelState s = long_library();
  s.manage_scroll = 200;
  const Canvas c = paint(s, {380, 680});
  const vector<Region> all = regions(c);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all.front().kind, ActionKind::CloseManage);
  EXPECT_EQ(all.back().kind, ActionKind::CloseManage) << "the band's back button is recorded last";
  EXPECT_EQ(all.back().rect, (PanelRect{296, 51, 370, 77}));
  // The loop leaves out the first and last entries, which are the back button and belong in the
  // band above 86.
  for (size_t i = 1; i + 1 < all.size(); ++i) EXPECT_GE(all[i].rect.top, 86) << "nothing live under the band";
  // Rows start at 90 - 200 + 54 = -56: rows 0 to 4 lie wholly under the band and record nothing,
  // row 5 (84 to 110) keeps only what shows.
  EXPECT_EQ(all[1].action_text(), "c5");
  // Trimming the rectangle keeps the part of the row hidden by the band from taking a press, while
  // its lower 24 pixels stay live.
  EXPECT_EQ(all[1].rect, (PanelRect{22, 86, 368, 110}));

  // The band is painted over the content, after it, with the title again.
  size_t band = c.ops.size();
  for (size_t i = 0; i < c.ops.size(); ++i)
    if (const auto* f = std::get_if<FillOp>(&c.ops[i]); f && f->rect == PanelRect{0, 46, 380, 86}) band = i;
  ASSERT_LT(band, c.ops.size());
  EXPECT_EQ(std::get<FillOp>(c.ops[band]).colour, kBand);
  bool clipped = false;
  // A clip operation without a rectangle is passed over; one that has a rectangle must start at
  // the band's lower edge, 86, and reach the client's bottom.
  for (size_t i = 0; i < band; ++i)
    if (const auto* clip = std::get_if<ClipOp>(&c.ops[i]); clip && clip->rect) {
      clipped = true;
      EXPECT_EQ(*clip->rect, (PanelRect{0, 86, 380, 680}));
    }
  EXPECT_TRUE(clipped) << "the content's drawing stops at the band";

  PanelState top = long_library();
  const Canvas unscrolled = paint(top, {380, 680});
  for (const DrawOp& op : unscrolled.ops)
    if (const auto* f = std::get_if<FillOp>(&op)) {
      EXPECT_NE(f->rect, (PanelRect{0, 46, 380, 86})) << "no band at 0";
    }
}

TEST(PanelManagePage, TheHoveredRowOrTileIsLit) {
  struct Case {
    PanelAction hovered;
    std::optional<PanelRect> lit;
    PanelRect unlit;
    Colour unlit_colour;
  };
  // The hovered action is matched with its payload, so c2 lights up while c1 stays white. Hovering
  // the delete mark of c2 does not light the row around it, although the pointer is inside that
  // row.
  const Case cases[] = {
      {PanelAction::text(ActionKind::ShowCategory, "c2"), PanelRect{22, 172, 368, 198}, {22, 144, 368, 170}, palette::kWhite},
      {PanelAction::text(ActionKind::DeleteManagedItem, "c2"), std::nullopt, {22, 172, 368, 198}, palette::kWhite},
      {PanelAction::plain(ActionKind::ImportScripts), PanelRect{194, 356, 368, 402}, {12, 356, 186, 402}, kTile},
  };
  for (const Case& c : cases) {
    PanelState s = small_library();
    const Canvas canvas = paint(s, {380, 680}, 96, c.hovered);
    if (c.lit) {
      EXPECT_EQ(round_fill_over(canvas, *c.lit), kHover);
    }
    EXPECT_EQ(round_fill_over(canvas, c.unlit), c.unlit_colour);
  }
  PanelState s = small_library();
  // The login button has no separate hover colour: its own accent fill is lightened.
  const Canvas canvas = paint(s, {380, 680}, 96, PanelAction::plain(ActionKind::OpenLogin));
  EXPECT_EQ(round_fill_over(canvas, {12, 522, 132, 554}), lighten(palette::kAccent));
}

// The whole pass with the page open: what the page covers takes no press.
TEST(PanelManagePage, OverTheListOnlyThePageAndTheHeaderAreLive) {
  PanelRoutines routines;
  // The layout pass reaches the page through this routine, so it must be set, along with
  // manage_open below, for the page to be drawn at all.
  routines.paint_manage_page = draw_manage_page;
  struct Probe {
    int32_t scroll, x, y;  // a scrolled probe is made on the long page
    std::optional<ActionKind> kind;
  };
  // Where the page has no control, Block has to answer instead of the list or footer beneath. In
  // the last probe the third row, moved up by 120, spans 80 to 106, but its live part starts at
  // 86, so a press at 84 meets Block.
  const Probe probes[] = {
      {0, 300, 213, ActionKind::Block},        // right of "＋ 新增二级分类", over the list beneath
      {0, 100, 213, ActionKind::NewCategoryInGroup},
      {0, 100, 650, ActionKind::Block},        // where the footer lies beneath
      {0, 350, 157, ActionKind::DeleteManagedItem},
      {0, 100, 157, ActionKind::ShowCategory},
      {120, 100, 60, ActionKind::Block},       // in the band over scrolled content
      {120, 300, 60, ActionKind::CloseManage},
      {120, 100, 84, ActionKind::Block},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + " scrolled " + std::to_string(p.scroll));
    PanelState s = p.scroll > 0 ? long_library() : small_library();
    s.manage_open = true;
    s.manage_scroll = p.scroll;
    Canvas c;
    layout_panel(s, {380, 680}, c, {}, routines);
    const std::optional<size_t> hit = hit_test(c.regions, p.x, p.y);
    // An empty result would mean the point is not covered by any region; the assertion stops the
    // test before the index is used.
    ASSERT_TRUE(hit);
    EXPECT_EQ(c.regions[*hit].action.kind, p.kind);
  }
}

}  // namespace
