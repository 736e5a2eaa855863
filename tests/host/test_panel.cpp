// The native panel's pure rules: scaling, fonts and lightening; the state a new window starts
// with and what it takes from the data file; the show plan; actions, the hit test and the hover
// rule; the primitives' operations; the inline edit's commit; the state cell.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "library/panel_document.h"
#include "library/panel_model.h"
#include "panel/inline_edit.h"
#include "panel/panel_action.h"
#include "panel/panel_canvas.h"
#include "panel/panel_state.h"
#include "panel/panel_style.h"
#include "panel/panel_window.h"

namespace {

using namespace panel;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(PanelStyle, ScalePxRoundsHalfAwayFromZeroAndSaturates) {
  struct Case {
    double px, dpi;
    int32_t want;
  };
  const Case cases[] = {
      {6, 96, 6},
      {6, 120, 8},  // 7.5
      {28, 120, 35},
      {28, 144, 42},
      {-6, 120, -8},  // -7.5 goes away from zero too
      {0.5, 96, 1},
      {-0.5, 96, -1},
      {0.49, 96, 0},
      {1e12, 96, kMax},
      {-1e12, 96, kMin},
      {std::numeric_limits<double>::infinity(), 96, kMax},
      {-std::numeric_limits<double>::infinity(), 96, kMin},
      {std::nan(""), 96, 0},
      {6, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scale_px(c.px, c.dpi), c.want) << c.px << " px at " << c.dpi;
  }
}

TEST(PanelStyle, FontHeightsAskForTheEmHeightAtEachDpi) {
  struct Case {
    double dpi;
    std::array<int32_t, kPanelFontCount> heights;
  };
  const Case cases[] = {
      {96, {-12, -13, -13, -14, -14, -15, -17}},
      {120, {-14, -16, -16, -17, -17, -19, -21}},
      {144, {-17, -19, -19, -20, -20, -23, -26}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < kPanelFontCount; ++i) {
      EXPECT_EQ(panel_font_height(i, c.dpi), c.heights[static_cast<size_t>(i)]) << "font " << i << " at " << c.dpi;
    }
  }
  EXPECT_EQ(kPanelFonts[kFontBodyBold].weight, 700);
  EXPECT_EQ(kPanelFonts[kFontEdit].weight, 400);
}

TEST(PanelStyle, WindowSizeAtEachDpi) {
  EXPECT_EQ(panel_window_size(96), (PanelSize{380, 680}));
  EXPECT_EQ(panel_window_size(120), (PanelSize{475, 850}));
  EXPECT_EQ(panel_window_size(144), (PanelSize{570, 1020}));
}

TEST(PanelStyle, LighteningAHoveredFill) {
  struct Case {
    uint32_t from, to;
  };
  const Case cases[] = {
      {0x764BA2, 0x9878B9},
      {0x667EEA, 0x8C9EEF},
      {0xFFFFFF, 0xFFFFFF},
      {0x000000, 0x3F3F3F},
      {0xFCFDFE, 0xFCFDFE},  // 252 + 63 - 63 stays; 253 and 254 would pass 255 and stop there
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lighten(rgb(c.from)), rgb(c.to)) << std::hex << c.from;
  }
}

// A model routine that records what it was given.
struct ModelCall {
  int calls = 0;
  std::vector<ReplyTemplate> templates;
  std::vector<SubCategory> sub_cats;
  std::vector<NavGroup> groups;
};

std::vector<NavGroup> two_groups() {
  return {{"group_work", "工作", "💼", "shared"}, {"group_personal", "私人", "👤", "private"}};
}

// Routines over a fixture library: the reader yields `bytes`, the loader turns "R" into one
// reply and "C" into one category, anything else into nothing.
struct Fixture {
  std::optional<std::string> bytes;
  int reads = 0;
  ModelCall model;
  shell::App* app = reinterpret_cast<shell::App*>(0x1000);

  PanelRoutines routines() {
    PanelRoutines r;
    r.default_nav_groups = two_groups;
    r.read_data_file = [this](shell::App& a) {
      EXPECT_EQ(&a, app);
      ++reads;
      return bytes;
    };
    r.load_panel_data = [](std::string_view b) {
      PanelLibrary lib;
      if (b.find('R') != std::string_view::npos) lib.templates.push_back({"srv_1", 1, "问候", "您好", "cat_1", true});
      if (b.find('C') != std::string_view::npos) lib.sub_cats.push_back({"cat_1", "group_work", "售前", 7});
      return lib;
    };
    r.set_panel_model = [this](PanelModel& m, std::vector<ReplyTemplate> t, std::vector<SubCategory> s,
                               std::vector<NavGroup> g) {
      ++model.calls;
      model.templates = t;
      model.sub_cats = s;
      model.groups = g;
      m.templates = std::move(t);
      m.sub_cats = std::move(s);
      m.groups = std::move(g);
    };
    return r;
  }
};

TEST(PanelState, ANewWindowStartsEmptyWithTheBuiltInGroups) {
  Fixture f;  // no data file
  const PanelState s = new_panel_state(120, f.routines(), f.app);
  EXPECT_EQ(f.reads, 1);
  EXPECT_EQ(f.model.calls, 0);
  EXPECT_TRUE(s.model.templates.empty());
  EXPECT_TRUE(s.model.sub_cats.empty());
  EXPECT_TRUE(s.model.visible.empty());
  ASSERT_EQ(s.model.groups.size(), 2u);
  EXPECT_EQ(s.model.groups[0].id, "group_work");
  EXPECT_EQ(s.model.groups[1].id, "group_personal");
  EXPECT_EQ(s.model.group_key, "all");
  EXPECT_EQ(s.model.sub_cat_filter, "");
  EXPECT_EQ(s.model.selected, -1);
  EXPECT_EQ(s.tab, 0);
  EXPECT_FALSE(s.manage_open);
  EXPECT_FALSE(s.option_open);
  EXPECT_EQ(s.dialog.kind, DialogKind::None);
  EXPECT_FALSE(s.toast_text);
  EXPECT_FALSE(s.focused_field);
  EXPECT_TRUE(s.form.empty());
  EXPECT_TRUE(s.snap_on) << "the window is created docking";
  EXPECT_TRUE(s.pinned) << "the window is created topmost";
  EXPECT_EQ(s.ai_count_choice, 4u) << "no count chip lit until the user picks one";
  EXPECT_FALSE(s.ai_busy);
  EXPECT_FALSE(s.logged_in);
  EXPECT_FALSE(s.account);
  EXPECT_EQ(s.dpi, 120);
  EXPECT_EQ(s.back_size, (PanelSize{0, 0}));
}

TEST(PanelState, WhatANewWindowTakesFromTheDataFile) {
  struct Case {
    const char* name;
    bool app_known;
    std::optional<std::string> bytes;
    int reads;
    int model_calls;
    size_t replies, categories;
  };
  const Case cases[] = {
      {"application not known yet: the file is not read", false, "RC", 0, 0, 0, 0},
      {"no file", true, std::nullopt, 1, 0, 0, 0},
      {"a file without replies or categories keeps the initial lists", true, "{\"groups\":[]}", 1, 0, 0, 0},
      {"one reply", true, "R", 1, 1, 1, 0},
      {"one category only", true, "C", 1, 1, 0, 1},
      {"both", true, "RC", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.bytes = c.bytes;
    const PanelState s = new_panel_state(96, f.routines(), c.app_known ? f.app : nullptr);
    EXPECT_EQ(f.reads, c.reads);
    EXPECT_EQ(f.model.calls, c.model_calls);
    EXPECT_EQ(s.model.templates.size(), c.replies);
    EXPECT_EQ(s.model.sub_cats.size(), c.categories);
    ASSERT_EQ(s.model.groups.size(), 2u) << "always the built-in pair";
    if (c.model_calls) {
      EXPECT_EQ(f.model.groups.size(), 2u) << "a fresh pair goes with the lists";
    }
  }
}

// With the library's own routines, as the program fills them: a saved document becomes the
// list page's rows under every filter the panel opens with.
TEST(PanelState, ANewWindowOverASavedDocumentShowsItsRows) {
  PanelRoutines r;
  r.default_nav_groups = library::default_nav_groups;
  r.set_panel_model = library::set_panel_model;
  r.load_panel_data = library::load_panel_data;
  r.read_data_file = [](shell::App&) { return std::optional<std::string>(fixtures::native_library_json()); };
  const PanelState s = new_panel_state(96, r, reinterpret_cast<shell::App*>(0x1000));
  ASSERT_EQ(s.model.templates.size(), 4u);
  ASSERT_EQ(s.model.sub_cats.size(), 3u);
  EXPECT_EQ(s.model.visible, (std::vector<size_t>{0, 1, 2, 3})) << "\"all\" shows every reply in file order";
  EXPECT_EQ(s.model.selected, -1);
  const std::optional<ReplyTemplate> second = library::template_at_visible(s.model, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, "srv_102");
  EXPECT_TRUE(second->fav);
  EXPECT_EQ(second->_cloudId, std::optional<int64_t>(102));
}

TEST(PanelState, MissingRoutinesLeaveAnEmptyLibrary) {
  Fixture f;
  f.bytes = "RC";
  PanelRoutines r = f.routines();
  r.load_panel_data = nullptr;
  EXPECT_TRUE(new_panel_state(96, r, f.app).model.templates.empty());
  r = f.routines();
  r.set_panel_model = nullptr;
  EXPECT_TRUE(new_panel_state(96, r, f.app).model.templates.empty());
  const PanelState bare = new_panel_state(96, PanelRoutines{}, f.app);
  EXPECT_TRUE(bare.model.templates.empty());
  EXPECT_EQ(bare.model.groups.size(), 2u) << "the model's own built-in pair";
}

TEST(PanelState, TheCellReportsItsAbsence) {
  PanelStateCell cell;
  testing::internal::CaptureStderr();
  EXPECT_EQ(cell.require(), nullptr);
  EXPECT_EQ(current_dialog(cell).kind, DialogKind::None);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[panel] panel 状态未初始化\n"), std::string::npos) << log;

  PanelState first;
  first.model.group_key = "fav";
  cell.install(std::move(first));
  PanelState second;
  second.tab = 1;
  cell.install(std::move(second));
  testing::internal::CaptureStderr();
  ASSERT_NE(cell.require(), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(cell.get()->tab, 1) << "the newer state replaces the older";
  EXPECT_EQ(cell.get()->model.group_key, "all");
}

TEST(PanelState, TheFirstApplicationHandleIsKept) {
  auto* first = reinterpret_cast<shell::App*>(0x10);
  auto* later = reinterpret_cast<shell::App*>(0x20);
  ASSERT_EQ(panel_app_handle(), nullptr);
  keep_panel_app_handle(nullptr);
  EXPECT_EQ(panel_app_handle(), nullptr) << "a show without an application keeps nothing";
  keep_panel_app_handle(first);
  keep_panel_app_handle(later);
  keep_panel_app_handle(nullptr);
  EXPECT_EQ(panel_app_handle(), first);
}

TEST(PanelWindow, DpiReadingsAndCentring) {
  EXPECT_EQ(usable_dpi(0), 96);
  EXPECT_EQ(usable_dpi(144), 144);
  const PanelRect screen{0, 0, 1280, 800};
  EXPECT_EQ(centred_position(screen, {380, 680}), (PanelPoint{450, 60}));
  EXPECT_EQ(centred_position(std::nullopt, {380, 680}), (PanelPoint{100, 100}));
  // The work area's left and top are not added; a window taller than it divides toward zero.
  EXPECT_EQ(centred_position(PanelRect{200, 100, 1280, 799}, {380, 850}), (PanelPoint{450, -25}));
}

TEST(PanelWindow, WhatAShowChangesBeforeShowing) {
  const PanelRect screen{0, 0, 1280, 800};
  struct Case {
    const char* name;
    double state_dpi, dpi_now;
    PanelSize back;
    std::optional<PanelRect> area;
    PanelPoint top_left;
    bool rebuild;
    double dpi;
    PanelSize size, back_after;
    std::optional<PanelPoint> move_to;
  };
  const Case cases[] = {
      {"same DPI, placed: nothing", 96, 96, {380, 680}, screen, {450, 60}, false, 96, {380, 680}, {380, 680}, std::nullopt},
      {"a change of 1 is not a change", 96, 97, {380, 680}, screen, {450, 60}, false, 96, {380, 680}, {380, 680},
       std::nullopt},
      {"96 to 120: new fonts, 475 x 850, the buffer rebuilt, not moved", 96, 120, {380, 680}, screen, {450, 60}, true,
       120, {475, 850}, {0, 0}, std::nullopt},
      {"back from 144 to 96", 144, 96, {570, 1020}, screen, {10, 10}, true, 96, {380, 680}, {0, 0}, std::nullopt},
      {"at (0, 0): centred", 96, 96, {380, 680}, screen, {0, 0}, false, 96, {380, 680}, {380, 680}, PanelPoint{450, 60}},
      {"at (0, 0) with a larger buffer: centred on the buffer", 96, 96, {500, 700}, screen, {0, 0}, false, 96,
       {380, 680}, {500, 700}, PanelPoint{390, 50}},
      {"at (0, 0) after a rebuild: centred at the new size", 96, 120, {380, 680}, screen, {0, 0}, true, 120, {475, 850},
       {0, 0}, PanelPoint{402, -25}},
      {"at (0, 0), work area unreadable", 96, 96, {0, 0}, std::nullopt, {0, 0}, false, 96, {380, 680}, {0, 0},
       PanelPoint{100, 100}},
      {"only x is 0: stays", 96, 96, {380, 680}, screen, {0, 5}, false, 96, {380, 680}, {380, 680}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShowPlan p = plan_panel_show(c.state_dpi, c.dpi_now, c.back, c.area, c.top_left);
    EXPECT_EQ(p.rebuild, c.rebuild);
    EXPECT_EQ(p.dpi, c.dpi);
    EXPECT_EQ(p.size, c.size);
    EXPECT_EQ(p.back_size, c.back_after);
    EXPECT_EQ(p.move_to, c.move_to);
  }
}

PanelAction text_action(ActionKind k, std::string s) { return PanelAction::text(k, std::move(s)); }

TEST(PanelAction, EqualityByKindAndPayload) {
  struct Case {
    const char* name;
    PanelAction a, b;
    bool equal;
  };
  const Case cases[] = {
      {"all categories vs one", text_action(ActionKind::SelectCategory, ""), text_action(ActionKind::SelectCategory, "cat_1"),
       false},
      {"same group key", text_action(ActionKind::SelectGroup, "fav"), text_action(ActionKind::SelectGroup, "fav"), true},
      {"texts of different length", text_action(ActionKind::EditField, "ai_msg"),
       text_action(ActionKind::EditField, "ai_msg2"), false},
      {"texts differing in an embedded NUL", text_action(ActionKind::PickOption, std::string("a\0b", 3)),
       text_action(ActionKind::PickOption, std::string("a\0c", 3)), false},
      {"move up vs down", PanelAction::move_reply(3, -1), PanelAction::move_reply(3, 1), false},
      {"move, other row", PanelAction::move_reply(3, 1), PanelAction::move_reply(4, 1), false},
      {"move, same", PanelAction::move_reply(3, 1), PanelAction::move_reply(3, 1), true},
      {"two hides", PanelAction::plain(ActionKind::HidePanel), PanelAction::plain(ActionKind::HidePanel), true},
      {"same row, paste vs send", PanelAction::at(ActionKind::PasteReply, 2), PanelAction::at(ActionKind::SendReply, 2),
       false},
      {"rows differ", PanelAction::at(ActionKind::SelectRow, 1), PanelAction::at(ActionKind::SelectRow, 2), false},
      {"same row", PanelAction::at(ActionKind::SelectRow, 2), PanelAction::at(ActionKind::SelectRow, 2), true},
      {"same text, other kind", text_action(ActionKind::ShowCategory, "c"), text_action(ActionKind::DeleteCategory, "c"),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_action_eq(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(panel_action_eq(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

TEST(PanelAction, EveryKindHasItsPayloadClass) {
  const std::vector<uint32_t> none = {1, 2, 4, 5, 11, 12, 13, 14, 15, 18, 21, 29, 30, 33, 37, 38, 39, 40, 41, 42, 43, 44};
  const std::vector<uint32_t> index = {3, 22, 23, 24, 25, 26, 27, 32, 34, 35, 36};
  const std::vector<uint32_t> text = {7, 9, 10, 19, 20, 31, 46, 47, 48};
  for (uint32_t k : none) EXPECT_EQ(payload_class(static_cast<ActionKind>(k)), PayloadClass::None) << k;
  for (uint32_t k : index) EXPECT_EQ(payload_class(static_cast<ActionKind>(k)), PayloadClass::Index) << k;
  for (uint32_t k : text) EXPECT_EQ(payload_class(static_cast<ActionKind>(k)), PayloadClass::Text) << k;
  EXPECT_EQ(payload_class(ActionKind::MoveReply), PayloadClass::IndexAndDelta);
}

TEST(PanelAction, ACloneOwnsItsText) {
  PanelAction original = text_action(ActionKind::DeleteManagedItem, "acc:42");
  const PanelAction copy = clone_panel_action(original);
  original.payload = std::string("cat_9");
  EXPECT_EQ(copy.text(), "acc:42");
  EXPECT_EQ(copy.kind, ActionKind::DeleteManagedItem);
  const PanelAction moved = clone_panel_action(PanelAction::move_reply(5, -1));
  EXPECT_EQ(moved.index(), 5u);
  EXPECT_EQ(moved.delta, -1);
}

HitRegions three_regions() {
  return {
      {PanelAction::at(ActionKind::SelectRow, 0), {0, 100, 380, 160}},                // a row's body
      {PanelAction::at(ActionKind::PasteReply, 0), {300, 120, 340, 140}},             // its button, drawn on top
      {text_action(ActionKind::EditField, "search"), {10, 60, 370, 90}},
  };
}

TEST(PanelAction, HitTestFindsTheAreaDrawnOnTop) {
  const HitRegions regions = three_regions();
  struct Case {
    const char* name;
    int32_t x, y;
    std::optional<size_t> hit;
  };
  const Case cases[] = {
      {"the button over the row", 310, 130, 1},
      {"the row beside its button", 50, 130, 0},
      {"left and top edges belong to the area", 300, 120, 1},
      {"right edge does not", 340, 130, 0},
      {"bottom edge does not", 310, 140, 0},
      {"the row's bottom edge", 50, 160, std::nullopt},
      {"between areas", 50, 95, std::nullopt},
      {"the search box", 10, 60, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_test(regions, c.x, c.y), c.hit) << c.name;
  }
  EXPECT_EQ(hit_test({}, 0, 0), std::nullopt) << "before the first paint";
  EXPECT_EQ(hit_test({{PanelAction::plain(ActionKind::HidePanel), {5, 5, 5, 20}}}, 5, 10), std::nullopt)
      << "an empty rectangle holds no point";
}

TEST(PanelAction, APaintNotesTheHoveredActionBeforeEmptyingTheList) {
  struct Case {
    std::ptrdiff_t hover;
    std::optional<ActionKind> kind;
  };
  const Case cases[] = {{-1, std::nullopt}, {0, ActionKind::SelectRow}, {2, ActionKind::EditField}, {3, std::nullopt},
                        {99, std::nullopt}};
  for (const Case& c : cases) {
    HitRegions regions = three_regions();
    const std::optional<PanelAction> hovered = begin_region_list(regions, c.hover);
    EXPECT_TRUE(regions.empty());
    ASSERT_EQ(hovered.has_value(), c.kind.has_value()) << c.hover;
    if (hovered) {
      EXPECT_EQ(hovered->kind, *c.kind);
    }
  }
  HitRegions regions = three_regions();
  const std::optional<PanelAction> hovered = begin_region_list(regions, 2);
  EXPECT_EQ(hovered->text(), "search") << "the copy outlives the entries it came from";
}

TEST(PanelAction, CurrentDialogCopiesTheOpenDialog) {
  struct Case {
    const char* name;
    PanelDialog open;
  };
  const Case cases[] = {
      {"no dialog", {}},
      {"script dialog of a new reply", {DialogKind::ScriptEditor, std::nullopt}},
      {"script dialog of a reply", {DialogKind::ScriptEditor, "srv_12"}},
      {"category dialog", {DialogKind::CategoryEditor, std::nullopt}},
      {"new team member", {DialogKind::NewSubAccount, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelStateCell cell;
    cell.install(PanelState{}).dialog = c.open;
    const PanelDialog copy = current_dialog(cell);
    cell.get()->dialog = {DialogKind::CategoryEditor, "changed later"};
    EXPECT_EQ(copy.kind, c.open.kind);
    EXPECT_EQ(copy.id, c.open.id);
  }
}

const RoundFillOp& fill_at(const Canvas& c, size_t i) { return std::get<RoundFillOp>(c.ops.at(i)); }

TEST(PanelCanvas, AButtonIsFilledLabelledAndRecorded) {
  Canvas c;
  draw_button(c, {10, 10, 110, 40}, "", PanelAction::plain(ActionKind::RunAiTool), palette::kAccent, palette::kWhite,
              kFontTitle);
  ASSERT_EQ(c.ops.size(), 2u);
  EXPECT_EQ(fill_at(c, 0).colour, palette::kAccent);
  EXPECT_EQ(fill_at(c, 0).corner, 12);
  const TextOp& label = std::get<TextOp>(c.ops[1]);
  EXPECT_EQ(label.format, text_format::kCentred);
  EXPECT_EQ(label.font, kFontTitle);
  EXPECT_EQ(label.rect, (PanelRect{10, 10, 110, 40}));
  ASSERT_EQ(c.regions.size(), 1u) << "an empty label is still a button";
  EXPECT_EQ(c.regions[0].action.kind, ActionKind::RunAiTool);
  EXPECT_EQ(c.regions[0].rect, (PanelRect{10, 10, 110, 40}));
}

TEST(PanelCanvas, OnlyTheButtonWithTheHoveredActionIsLightened) {
  struct Case {
    const char* name;
    std::optional<PanelAction> hovered;
    PanelAction own;
    Colour fill, drawn;
  };
  const Case cases[] = {
      {"hovered purple", PanelAction::plain(ActionKind::HidePanel), PanelAction::plain(ActionKind::HidePanel),
       palette::kHeaderPurple, rgb(0x9878B9)},
      {"hovered white looks the same", PanelAction::plain(ActionKind::HidePanel),
       PanelAction::plain(ActionKind::HidePanel), palette::kWhite, palette::kWhite},
      {"another button hovered", PanelAction::plain(ActionKind::TogglePin), PanelAction::plain(ActionKind::HidePanel),
       palette::kHeaderPurple, palette::kHeaderPurple},
      {"same kind, other row", PanelAction::at(ActionKind::SendReply, 1), PanelAction::at(ActionKind::SendReply, 2),
       palette::kAccent, palette::kAccent},
      {"nothing hovered", std::nullopt, PanelAction::plain(ActionKind::HidePanel), palette::kHeaderPurple,
       palette::kHeaderPurple},
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.hovered = c.hovered;
    draw_button(canvas, {0, 0, 30, 30}, "×", c.own, c.fill, palette::kWhite, kFontBodyBold);
    EXPECT_EQ(fill_at(canvas, 0).colour, c.drawn) << c.name;
  }
}

TEST(PanelCanvas, CornersAndInputFrames) {
  EXPECT_EQ(corner_ellipse(6, 96), 12);
  EXPECT_EQ(corner_ellipse(6, 120), 16) << "the radius is scaled, then doubled";
  EXPECT_EQ(corner_ellipse(1e12, 96), kMax);

  for (const bool focused : {true, false}) {
    Canvas c;
    c.dpi = 144;
    draw_input_frame(c, {10, 10, 110, 40}, focused);
    ASSERT_EQ(c.ops.size(), 2u);
    EXPECT_EQ(fill_at(c, 0).colour, palette::kWhite) << "filled first, so the border stays on top";
    const OutlineOp& border = std::get<OutlineOp>(c.ops[1]);
    EXPECT_EQ(border.rect, (PanelRect{10, 10, 110, 40}));
    EXPECT_EQ(border.corner, 18);
    EXPECT_EQ(border.colour, focused ? palette::kAccent : palette::kLine);
    EXPECT_TRUE(c.regions.empty());
  }

  Canvas c;
  EXPECT_EQ(text_width(c, "abc", kFontBody), 0) << "no measurer";
  c.measure = [](std::string_view t, int font) { return static_cast<int32_t>(t.size()) * 10 + font; };
  EXPECT_EQ(text_width(c, std::string_view("ab\0cd", 5), kFontSmall), 50) << "measured whole";
}

TEST(PanelInlineEdit, CommitStoresTheTextWithLineFeeds) {
  struct Case {
    std::string typed, stored;
  };
  const Case cases[] = {
      {"您好\r\n再见", "您好\n再见"},
      {"a\rb", "a\rb"},
      {"a\r\r\nb", "a\r\nb"},
      {"end\r", "end\r"},
      {"\r\n\r\n", "\n\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    PanelState s;
    s.focused_field = "dlg_content";
    s.form["dlg_content"] = "old";
    commit_edit_text(s, c.typed);
    EXPECT_EQ(s.form["dlg_content"], c.stored);
    EXPECT_EQ(s.focused_field, "dlg_content") << "the field stays focused";
  }
  PanelState s;
  s.form["search"] = "kept";
  commit_edit_text(s, "typed");
  EXPECT_EQ(s.form.size(), 1u) << "no field focused: nothing stored";
  EXPECT_EQ(s.form["search"], "kept");
}

}  // namespace
