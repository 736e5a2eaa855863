// The native panel's pure rules: scaling, fonts and lightening; the state a new window starts
// with and what it takes from the data file; the show plan; actions, the hit test and the hover
// rule; the primitives' operations; the inline edit's commit; the state cell; the painters (title
// bar, toast, widgets, list page, the pass's order and its blocks) and the message boxes.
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
#include "panel/panel_boxes.h"
#include "panel/panel_canvas.h"
#include "panel/panel_list_page.h"
#include "panel/panel_paint.h"
#include "panel/panel_state.h"
#include "panel/panel_style.h"
#include "panel/panel_title_bar.h"
#include "panel/panel_toast.h"
#include "panel/panel_widgets.h"
#include "panel/panel_window.h"

namespace {

using namespace panel;

// The bounds at which scale_px and corner_ellipse are expected to stop when a scaled length no
// longer fits an int32.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The result is px * dpi / 96: 6 at 120 is 7.5 and becomes 8. Converting an infinity, a NaN or an
// out-of-range double straight to an integer is undefined in C++, so those inputs have defined
// answers here: the nearer bound, or 0 for a NaN in either argument.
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

// In GDI a negative height asks for the em height and a positive one for the cell height, hence
// the signs. Each DPI is scaled from the unrounded base size, not from the height at 96: the first
// font is 12 there but 14 at 120, where scaling the rounded 12 would give 15.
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
  // These are the GDI weights for bold and normal.
  EXPECT_EQ(kPanelFonts[kFontBodyBold].weight, 700);
  EXPECT_EQ(kPanelFonts[kFontEdit].weight, 400);
}

// Both sides scale from 380 x 680: at 120 DPI the factor is 1.25, giving 475 x 850, and at 144 it
// is 1.5, giving 570 x 1020.
TEST(PanelStyle, WindowSizeAtEachDpi) {
  EXPECT_EQ(panel_window_size(96), (PanelSize{380, 680}));
  EXPECT_EQ(panel_window_size(120), (PanelSize{475, 850}));
  EXPECT_EQ(panel_window_size(144), (PanelSize{570, 1020}));
}

// Every case fits c + 63 - c / 4 per channel, with integer division: 0x76 is 118, and 118 + 63 -
// 29 = 152, which is 0x98. Black rises by the full 63 and white stays as it is, so hovering a
// white button shows no change.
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
  // Stays 0 when new_panel_state decides that there is nothing to hand to the model, which tells a
  // skipped call from a call with empty lists.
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
  // No value stands for a missing data file; an empty string would be a file without content.
  std::optional<std::string> bytes;
  int reads = 0;
  ModelCall model;
  // An invented address. The reader below compares it and nothing here dereferences it, so no real
  // application object is needed.
  shell::App* app = reinterpret_cast<shell::App*>(0x1000);

  // The returned routines hold a pointer to this Fixture through their captures, so it has to stay
  // alive and in place for as long as they are called.
  PanelRoutines routines() {
    PanelRoutines r;
    r.default_nav_groups = two_groups;
    // The comparison checks that the handle given to new_panel_state is passed on unchanged to the
    // reader.
    r.read_data_file = [this](shell::App& a) {
      EXPECT_EQ(&a, app);
      ++reads;
      return bytes;
    };
    // The content is a set of flags rather than a document: "RC" yields one reply and one
    // category. Real parsing is exercised further down with the library's own loader.
    r.load_panel_data = [](std::string_view b) {
      PanelLibrary lib;
      if (b.find('R') != std::string_view::npos) lib.templates.push_back({"srv_1", 1, "问候", "您好", "cat_1", true});
      if (b.find('C') != std::string_view::npos) lib.sub_cats.push_back({"cat_1", "group_work", "售前", 7});
      return lib;
    };
    r.set_panel_model = [this](PanelModel& m, std::vector<ReplyTemplate> t, std::vector<SubCategory> s,
                               std::vector<NavGroup> g) {
      // The copies are taken before the moves below, since a moved-from vector no longer has
      // dependable content. Unlike the library's routine, this one leaves model.visible alone, so
      // tests with it check the lists and not the rows on show.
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

// The reader is asked once and finds nothing, so set_panel_model is not called at all; the two
// groups have to be in place without it.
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
  // Zero by zero is also what plan_panel_show leaves after a DPI change, when the back buffer has
  // to be built again.
  EXPECT_EQ(s.back_size, (PanelSize{0, 0}));
}

// Each row follows the chain of reader, loader and model routine. Without an application the chain
// does not start. With one, the file is read once, and the model routine runs if the loader
// returned at least one reply or one category, so a single category is enough to replace both
// lists.
TEST(PanelState, WhatANewWindowTakesFromTheDataFile) {
  struct Case {
    const char* name;
    bool app_known;
    std::optional<std::string> bytes;
    int reads;
    int model_calls;
    size_t replies, categories;
  };
  // The JSON text in the third row holds neither a capital R nor a capital C, so the fixture's
  // loader returns an empty library for it: one read and no model call.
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
    // The state is built before the counters are compared, because reading and loading happen
    // inside this call.
    const PanelState s = new_panel_state(96, f.routines(), c.app_known ? f.app : nullptr);
    EXPECT_EQ(f.reads, c.reads);
    EXPECT_EQ(f.model.calls, c.model_calls);
    EXPECT_EQ(s.model.templates.size(), c.replies);
    EXPECT_EQ(s.model.sub_cats.size(), c.categories);
    ASSERT_EQ(s.model.groups.size(), 2u) << "always the built-in pair";
    // Without a call the recorder's own group list stays empty, so checking it then would fail for
    // no reason.
    if (c.model_calls) {
      EXPECT_EQ(f.model.groups.size(), 2u) << "a fresh pair goes with the lists";
    }
  }
}

// With the library's own routines, as the program fills them: a saved document becomes the
// list page's rows under every filter the panel opens with.
TEST(PanelState, ANewWindowOverASavedDocumentShowsItsRows) {
  // The library's set_panel_model fills visible as well as the lists, which is why the rows below
  // appear without a separate refilter_templates call.
  PanelRoutines r;
  r.default_nav_groups = library::default_nav_groups;
  r.set_panel_model = library::set_panel_model;
  r.load_panel_data = library::load_panel_data;
  r.read_data_file = [](shell::App&) { return std::optional<std::string>(fixtures::native_library_json()); };
  // The handle must not be null, or the file would not be read; its value does not matter because
  // this reader ignores its argument.
  const PanelState s = new_panel_state(96, r, reinterpret_cast<shell::App*>(0x1000));
  ASSERT_EQ(s.model.templates.size(), 4u);
  ASSERT_EQ(s.model.sub_cats.size(), 3u);
  EXPECT_EQ(s.model.visible, (std::vector<size_t>{0, 1, 2, 3})) << "\"all\" shows every reply in file order";
  EXPECT_EQ(s.model.selected, -1);
  // Position 1 counts rows on show, not entries of templates. The two agree here because visible
  // is 0, 1, 2, 3; under a filter they would differ.
  const std::optional<ReplyTemplate> second = library::template_at_visible(s.model, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->id, "srv_102");
  EXPECT_TRUE(second->fav);
  // _cloudId is optional, and comparing it with a filled optional checks in one step that it is
  // present and that it is 102.
  EXPECT_EQ(second->_cloudId, std::optional<int64_t>(102));
}

// The file holds a reply and a category throughout, so an empty result can only come from the
// routine that was taken away. A missing routine breaks the chain quietly instead of being called.
TEST(PanelState, MissingRoutinesLeaveAnEmptyLibrary) {
  Fixture f;
  f.bytes = "RC";
  PanelRoutines r = f.routines();
  r.load_panel_data = nullptr;
  EXPECT_TRUE(new_panel_state(96, r, f.app).model.templates.empty());
  r = f.routines();
  r.set_panel_model = nullptr;
  EXPECT_TRUE(new_panel_state(96, r, f.app).model.templates.empty());
  // With no routines at all there is no default_nav_groups either, yet the group chips still need
  // their two entries.
  const PanelState bare = new_panel_state(96, PanelRoutines{}, f.app);
  EXPECT_TRUE(bare.model.templates.empty());
  EXPECT_EQ(bare.model.groups.size(), 2u) << "the model's own built-in pair";
}

// Before install, require answers null and logs a line, while current_dialog still returns a
// usable value with kind None. After install, require returns the state and logs nothing.
TEST(PanelState, TheCellReportsItsAbsence) {
  PanelStateCell cell;
  // Googletest allows one stderr capture at a time, so each start has to be matched by
  // GetCapturedStderr before the next one begins.
  testing::internal::CaptureStderr();
  EXPECT_EQ(cell.require(), nullptr);
  EXPECT_EQ(current_dialog(cell).kind, DialogKind::None);
  const std::string log = testing::internal::GetCapturedStderr();
  // Two calls ran under this capture, so the line is searched for and the log is not compared as a
  // whole.
  EXPECT_NE(log.find("[panel] panel 状态未初始化\n"), std::string::npos) << log;

  PanelState first;
  // A value other than the default, so that the last check can show that nothing of the first
  // state survives the second install.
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
  // The handle belongs to the whole process, so this holds only as long as no test that ran
  // earlier in the same process has kept one.
  ASSERT_EQ(panel_app_handle(), nullptr);
  keep_panel_app_handle(nullptr);
  EXPECT_EQ(panel_app_handle(), nullptr) << "a show without an application keeps nothing";
  keep_panel_app_handle(first);
  // The first handle that is not null wins: the null before it did not use up the place, and
  // neither a later handle nor a later null replaces it.
  keep_panel_app_handle(later);
  keep_panel_app_handle(nullptr);
  EXPECT_EQ(panel_app_handle(), first);
}

TEST(PanelWindow, DpiReadingsAndCentring) {
  // A DPI reading of 0 would scale every length to 0, so it is replaced by 96, the DPI at which a
  // px is one device pixel.
  EXPECT_EQ(usable_dpi(0), 96);
  EXPECT_EQ(usable_dpi(144), 144);
  const PanelRect screen{0, 0, 1280, 800};
  // (1280 - 380) / 2 = 450 and (800 - 680) / 2 = 60. Without a readable work area the position is
  // a fixed (100, 100).
  EXPECT_EQ(centred_position(screen, {380, 680}), (PanelPoint{450, 60}));
  EXPECT_EQ(centred_position(std::nullopt, {380, 680}), (PanelPoint{100, 100}));
  // The work area's left and top are not added; a window taller than it divides toward zero.
  EXPECT_EQ(centred_position(PanelRect{200, 100, 1280, 799}, {380, 850}), (PanelPoint{450, -25}));
}

// The plan is worked out from plain values and touches no window. It answers three questions in
// turn: did the DPI really change, what size do window and buffer have then, and does the window
// still need a position.
TEST(PanelWindow, WhatAShowChangesBeforeShowing) {
  const PanelRect screen{0, 0, 1280, 800};
  struct Case {
    const char* name;
    // A difference of 1 is ignored and the plan keeps the state's DPI: 96 against 97 stays 96 with
    // no rebuild.
    double state_dpi, dpi_now;
    // The buffer's size is used for centring while there is one: 500 x 700 gives (1280 - 500) / 2
    // = 390 and (800 - 700) / 2 = 50. A rebuild resets it to zero first, so the new window size is
    // used instead: (1280 - 475) / 2 = 402 and (800 - 850) / 2 = -25.
    PanelSize back;
    std::optional<PanelRect> area;
    // Exactly (0, 0) means that the window has not been placed. One coordinate at 0, as in (0, 5),
    // counts as a position and is left alone.
    PanelPoint top_left;
    bool rebuild;
    double dpi;
    PanelSize size, back_after;
    // No value means that the show leaves the window where it is.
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

// Two actions are equal when the kind and the whole payload agree, which is also how hovering is
// decided by the painters. The texts with an embedded NUL are built with an explicit length of 3;
// built from the bare literals, both would end at the NUL and become the same "a".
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
    // The swapped call catches a comparison that looks at the length or payload of one side only.
    EXPECT_EQ(panel_action_eq(c.b, c.a), c.equal) << c.name << " (swapped)";
  }
}

// The kinds are given by number, so renumbering the enumeration breaks this test even if every
// name is kept. The class tells which accessor fits an action, so index() or text() should be used
// on a matching kind.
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
  // Changing the original after the clone shows that the copy holds a string of its own and not a
  // view of this one.
  original.payload = std::string("cat_9");
  EXPECT_EQ(copy.text(), "acc:42");
  EXPECT_EQ(copy.kind, ActionKind::DeleteManagedItem);
  // A move carries a row and a direction; a clone that copied the payload alone would lose the -1.
  const PanelAction moved = clone_panel_action(PanelAction::move_reply(5, -1));
  EXPECT_EQ(moved.index(), 5u);
  EXPECT_EQ(moved.delta, -1);
}

// The order is the drawing order, and the positions 0, 1 and 2 are what hit_test returns and what
// begin_region_list takes as the hover.
HitRegions three_regions() {
  return {
      {PanelAction::at(ActionKind::SelectRow, 0), {0, 100, 380, 160}},                // a row's body
      {PanelAction::at(ActionKind::PasteReply, 0), {300, 120, 340, 140}},             // its button, drawn on top
      {text_action(ActionKind::EditField, "search"), {10, 60, 370, 90}},
  };
}

// Where areas overlap, the one recorded last wins: (310, 130) lies in entries 0 and 1 and gives 1.
// Left and top edges are inside and right and bottom edges outside, so areas that touch do not
// share a point: x = 340 is past the button and falls to the row.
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
  // With left equal to right no x satisfies left <= x < right, not even 5 itself.
  EXPECT_EQ(hit_test({{PanelAction::plain(ActionKind::HidePanel), {5, 5, 5, 20}}}, 5, 10), std::nullopt)
      << "an empty rectangle holds no point";
}

TEST(PanelAction, APaintNotesTheHoveredActionBeforeEmptyingTheList) {
  struct Case {
    // Signed so that -1 can stand for nothing hovered. The index refers to the list of the
    // previous paint, so 3, one past the last entry, and 99 must give no action instead of reading
    // beyond the list.
    std::ptrdiff_t hover;
    std::optional<ActionKind> kind;
  };
  const Case cases[] = {{-1, std::nullopt}, {0, ActionKind::SelectRow}, {2, ActionKind::EditField}, {3, std::nullopt},
                        {99, std::nullopt}};
  for (const Case& c : cases) {
    HitRegions regions = three_regions();
    // The list is emptied by this call, so the action has to be copied out first. The painters
    // then compare that copy with the actions they draw, because positions in the new list may
    // differ.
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
    // The kind alone does not tell creating from editing: a script dialog without an id is for a
    // new reply, and one with srv_12 is for that reply.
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
    // install returns the state now held in the cell, so the dialog is set on the stored state and
    // not on the temporary.
    cell.install(PanelState{}).dialog = c.open;
    const PanelDialog copy = current_dialog(cell);
    // The open dialog changes after the copy was taken. Code that works from the copy must keep
    // seeing the dialog it started with.
    cell.get()->dialog = {DialogKind::CategoryEditor, "changed later"};
    EXPECT_EQ(copy.kind, c.open.kind);
    EXPECT_EQ(copy.id, c.open.id);
  }
}

// An index past the end or an op of another kind throws here, which googletest reports as a
// failure of the test instead of reading the wrong variant member.
const RoundFillOp& fill_at(const Canvas& c, size_t i) { return std::get<RoundFillOp>(c.ops.at(i)); }

// The fill comes before the label, so that the label stays visible, and one region is recorded
// over the same rectangle. Even an empty label gives its text op, hence two ops.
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

// The whole action is compared, not just its kind: with the send link of row 1 hovered, that of
// row 2 keeps its colour. No pointer position is involved, so the match still works after the
// layout has moved.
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
    // In a real pass this is the action that begin_region_list took from the previous list.
    canvas.hovered = c.hovered;
    draw_button(canvas, {0, 0, 30, 30}, "×", c.own, c.fill, palette::kWhite, kFontBodyBold);
    EXPECT_EQ(fill_at(canvas, 0).colour, c.drawn) << c.name;
  }
}

TEST(PanelCanvas, CornersAndInputFrames) {
  EXPECT_EQ(corner_ellipse(6, 96), 12);
  // GDI takes the full width of the corner's ellipse, which is twice the radius. 6 at 120 DPI is
  // 7.5, rounded to 8 and doubled to 16; doubling before scaling would give 15.
  EXPECT_EQ(corner_ellipse(6, 120), 16) << "the radius is scaled, then doubled";
  // The scaled radius is already at the int32 limit, so doubling it has to stop there instead of
  // overflowing.
  EXPECT_EQ(corner_ellipse(1e12, 96), kMax);

  for (const bool focused : {true, false}) {
    Canvas c;
    c.dpi = 144;
    draw_input_frame(c, {10, 10, 110, 40}, focused);
    ASSERT_EQ(c.ops.size(), 2u);
    EXPECT_EQ(fill_at(c, 0).colour, palette::kWhite) << "filled first, so the border stays on top";
    const OutlineOp& border = std::get<OutlineOp>(c.ops[1]);
    EXPECT_EQ(border.rect, (PanelRect{10, 10, 110, 40}));
    // The radius of 6 px becomes 9 at 144 DPI, and the ellipse is twice that.
    EXPECT_EQ(border.corner, 18);
    EXPECT_EQ(border.colour, focused ? palette::kAccent : palette::kLine);
    // The frame is drawing only. Whoever calls it records the area to press, as draw_text_field
    // does.
    EXPECT_TRUE(c.regions.empty());
  }

  Canvas c;
  EXPECT_EQ(text_width(c, "abc", kFontBody), 0) << "no measurer";
  c.measure = [](std::string_view t, int font) { return static_cast<int32_t>(t.size()) * 10 + font; };
  // All five bytes count, 5 x 10 + 0, which also shows that kFontSmall is font 0. Stopping at the
  // NUL would give 20.
  EXPECT_EQ(text_width(c, std::string_view("ab\0cd", 5), kFontSmall), 50) << "measured whole";
}

// Only the pair CR LF is folded into a line feed; a CR on its own is kept. The text is gone
// through once, so in a, CR, CR, LF, b the last two are folded and the CR LF that results is not
// folded again.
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
    // An older value is in place so that the case with empty text proves that it overwrites the
    // entry and does not count as nothing typed.
    s.form["dlg_content"] = "old";
    commit_edit_text(s, c.typed);
    EXPECT_EQ(s.form["dlg_content"], c.stored);
    EXPECT_EQ(s.focused_field, "dlg_content") << "the field stays focused";
  }
  PanelState s;
  s.form["search"] = "kept";
  // Without a focused field there is no key to store under, so the text is dropped and no entry,
  // not even one with an empty name, is added to the form.
  commit_edit_text(s, "typed");
  EXPECT_EQ(s.form.size(), 1u) << "no field focused: nothing stored";
  EXPECT_EQ(s.form["search"], "kept");
}

// --- Painters ------------------------------------------------------------------------------

// Every character (code point) is 10 device pixels wide, in every font.
int32_t fixed_width(std::string_view text, int) {
  int32_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so each character counts
  // once: 已复制 is nine bytes but three characters, 30 wide.
  for (char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n * 10;
}

Canvas canvas_at(double dpi = 96, std::optional<PanelAction> hovered = std::nullopt) {
  // The measurer is the part that matters: without one text_width answers 0, and every width
  // worked out from text would shrink to its padding.
  Canvas c;
  c.dpi = dpi;
  c.hovered = std::move(hovered);
  c.measure = fixed_width;
  return c;
}

// The pointers lead into c.ops, so they last only while that canvas lives and nothing more is
// drawn on it. Keep the canvas in a variable; a temporary would be gone before the result is used.
std::vector<const TextOp*> texts_of(const Canvas& c) {
  std::vector<const TextOp*> out;
  for (const DrawOp& op : c.ops)
    if (const auto* t = std::get_if<TextOp>(&op)) out.push_back(t);
  return out;
}

// Finds the first op in drawing order whose whole text matches, and gives null when there is none.
// When the same text is drawn twice, the later one is not seen.
const TextOp* text_op(const Canvas& c, std::string_view text) {
  for (const TextOp* t : texts_of(c))
    if (t->text == text) return t;
  return nullptr;
}

// Keeps the order of recording, so the last entry is the one on top.
std::vector<HitRegion> regions_of(const Canvas& c, ActionKind kind) {
  std::vector<HitRegion> out;
  for (const HitRegion& r : c.regions)
    if (r.action.kind == kind) out.push_back(r);
  return out;
}

// The fill of the rounded shape drawn over exactly `rect`, and its outline.
std::optional<Colour> round_fill_over(const Canvas& c, PanelRect rect) {
  // The rectangle has to match exactly, so a shape that is one pixel off gives no value and the
  // comparison in the test fails.
  for (const DrawOp& op : c.ops)
    if (const auto* f = std::get_if<RoundFillOp>(&op); f && f->rect == rect) return f->colour;
  return std::nullopt;
}
// Fill and border are separate ops over the same rectangle, so each has its own lookup.
std::optional<Colour> outline_over(const Canvas& c, PanelRect rect) {
  for (const DrawOp& op : c.ops)
    if (const auto* o = std::get_if<OutlineOp>(&op); o && o->rect == rect) return o->colour;
  return std::nullopt;
}

// The buttons are laid out from the right edge. At 96 DPI the first ends at 380 - 8 = 372 and
// starts 26 before that, at 346; the next ends 4 further left, at 342. The last, with its longer
// label, is 52 wide, from 200 to 252. Vertically they are centred in the bar: (46 - 26) / 2 = 10.
TEST(PanelTitleBar, HeaderButtonsRightToLeft) {
  struct Case {
    double dpi;
    int32_t width;
    int32_t top, bottom;
    // Left and right edge of each button, in the same order as the kinds and labels below.
    std::array<std::pair<int32_t, int32_t>, 5> xs;
  };
  const Case cases[] = {
      {96, 380, 10, 36, {{{346, 372}, {316, 342}, {286, 312}, {256, 282}, {200, 252}}}},
      // Each constant scaled on its own: 46 -> 69, 26 -> 39, 8 -> 12, 4 -> 6, 52 -> 78.
      {144, 570, 15, 54, {{{519, 558}, {474, 513}, {429, 468}, {384, 423}, {300, 378}}}},
  };
  const ActionKind order[] = {ActionKind::HidePanel, ActionKind::MinimizePanel, ActionKind::TogglePin,
                              ActionKind::ToggleSnap, ActionKind::OpenManage};
  const char* labels[] = {"×", "—", "固", "吸", "＋ 管理"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    Canvas canvas = canvas_at(c.dpi);
    draw_title_bar(canvas, PanelState{}, c.width);
    ASSERT_EQ(canvas.regions.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(canvas.regions[i].action.kind, order[i]) << i;
      EXPECT_EQ(canvas.regions[i].rect, (PanelRect{c.xs[i].first, c.top, c.xs[i].second, c.bottom})) << labels[i];
      const TextOp* label = text_op(canvas, labels[i]);
      ASSERT_NE(label, nullptr) << labels[i];
      EXPECT_EQ(label->rect, canvas.regions[i].rect);
    }
    const TextOp* title = text_op(canvas, "Tessavine");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font, kFontWindowTitle);
    EXPECT_EQ(title->rect, (PanelRect{scale_px(14, c.dpi), 0, scale_px(140, c.dpi), scale_px(46, c.dpi)}));
  }
}

TEST(PanelTitleBar, OneColumnPerPixelFromAccentToPurple) {
  EXPECT_EQ(title_bar_colour(0, 380), rgb(0x667EEA));
  EXPECT_EQ(title_bar_colour(379, 380), rgb(0x764BA2));
  // The share is x / width, here exactly one half. The last column at 379 / 380 therefore falls
  // just short of the end colour and reaches it by rounding: green is 126 - 51 x 0.997 = 75.1, so
  // 75, which is 0x4B.
  EXPECT_EQ(title_bar_colour(190, 380), rgb(0x6E65C6)) << "half way: 110, 100.5 -> 101, 198";
  EXPECT_EQ(title_bar_colour(569, 570), rgb(0x764BA2));

  struct Case {
    int32_t width;
    size_t columns;
  };
  // A width of 0 still gives one column. title_bar_colour is asked with that width below as well,
  // so it must not divide by it.
  for (const Case c : {Case{380, 380}, Case{1, 1}, Case{0, 1}}) {
    Canvas canvas = canvas_at();
    draw_title_bar(canvas, PanelState{}, c.width);
    size_t columns = 0;
    for (const DrawOp& op : canvas.ops) {
      const auto* f = std::get_if<FillOp>(&op);
      if (!f) continue;
      // The running count doubles as the expected x, so a gap, an overlap or a column out of order
      // fails here. Only plain fills are looked at; the buttons are rounded fills.
      EXPECT_EQ(f->rect, (PanelRect{int32_t(columns), 0, int32_t(columns) + 1, 46}));
      EXPECT_EQ(f->colour, title_bar_colour(int32_t(columns), c.width));
      ++columns;
    }
    EXPECT_EQ(columns, c.columns) << "width " << c.width;
  }
}

// A toggle that is on is white with accent text, and one that is off takes the purple of the other
// buttons with white text. Hovering therefore shows on a toggle that is off, while the lightened
// white of one that is on stays white.
TEST(PanelTitleBar, TogglesShowTheirStateAndTheHoveredButtonLightens) {
  struct Case {
    const char* name;
    bool pinned, snap;
    std::optional<PanelAction> hovered;
    Colour pin_fill, pin_text, snap_fill, snap_text, close_fill;
  };
  const Colour white = palette::kWhite, accent = palette::kAccent, purple = palette::kHeaderPurple;
  const Case cases[] = {
      {"both on, as a window starts", true, true, std::nullopt, white, accent, white, accent, purple},
      {"pin off", false, true, std::nullopt, purple, white, white, accent, purple},
      {"snap off", true, false, std::nullopt, white, accent, purple, white, purple},
      {"close hovered", true, true, PanelAction::plain(ActionKind::HidePanel), white, accent, white, accent,
       rgb(0x9878B9)},
      {"an unlit pin hovered", false, true, PanelAction::plain(ActionKind::TogglePin), rgb(0x9878B9), white, white,
       accent, purple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    s.pinned = c.pinned;
    s.snap_on = c.snap;
    Canvas canvas = canvas_at(96, c.hovered);
    draw_title_bar(canvas, s, 380);
    // The rectangles are those of the pin, snap and close buttons at 96 DPI and a width of 380, as
    // worked out in the layout test above.
    EXPECT_EQ(round_fill_over(canvas, {286, 10, 312, 36}), c.pin_fill);
    EXPECT_EQ(text_op(canvas, "固")->colour, c.pin_text);
    EXPECT_EQ(round_fill_over(canvas, {256, 10, 282, 36}), c.snap_fill);
    EXPECT_EQ(text_op(canvas, "吸")->colour, c.snap_text);
    EXPECT_EQ(round_fill_over(canvas, {346, 10, 372, 36}), c.close_fill);
  }
}

using namespace std::chrono_literals;
// An hour past the clock's zero, so the reading one second before the toast used below is still a
// time after zero.
const SteadyTime kT0 = SteadyTime{} + 1h;

// The pill is as wide as the text plus 28, but at most W - 24, and centred. Three characters give
// 30 + 28 = 58 and start at (380 - 58) / 2 = 161; 33 characters would need 358 and get 356, from
// 12 to 368. It is 34 high and ends 62 above the bottom of the client area.
TEST(PanelToast, ThePillFitsTheTextUpToTheWindowAndRecordsABlock) {
  struct Case {
    const char* name;
    std::string text;
    PanelSize client;
    PanelRect pill;
  };
  const Case cases[] = {
      {"short: its width plus 28", "已复制", {380, 680}, {161, 584, 219, 618}},
      {"wider than W - 52: W - 24, centred", std::string(40, 'x'), {380, 680}, {12, 584, 368, 618}},
      {"exactly W - 52 wide: W - 24 either way", std::string(33, 'x'), {380, 680}, {12, 584, 368, 618}},
      {"odd width divides toward zero", "已复制", {381, 680}, {161, 584, 219, 618}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    set_toast(s, c.text, kT0);
    Canvas canvas = canvas_at();
    draw_toast(canvas, s, c.client, kT0 + 1s);
    EXPECT_EQ(round_fill_over(canvas, c.pill), palette::kToast);
    const TextOp* text = text_op(canvas, c.text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->rect, c.pill) << "clipped at the pill's edges";
    EXPECT_EQ(text->format, text_format::kCentred);
    EXPECT_EQ(text->colour, palette::kWhite);
    ASSERT_EQ(canvas.regions.size(), 1u);
    // A block has no effect of its own, but being recorded last it takes a press on the pill
    // before the row underneath can.
    EXPECT_TRUE(is_block(canvas.regions[0].action));
    EXPECT_EQ(canvas.regions[0].rect, c.pill);
  }
}

// The limit itself still counts as alive: at 2500 ms the toast is drawn and one millisecond later
// it is not. Painting also does the clearing, so the state changes during the pass and draw_toast
// needs it writable.
TEST(PanelToast, ItLastsTwoAndAHalfSeconds) {
  struct Case {
    std::chrono::nanoseconds age;
    bool drawn;
  };
  const Case cases[] = {{0ns, true}, {1s, true}, {2500ms, true}, {2501ms, false}, {10s, false},
                        {-1s, true}};  // a reading before the toast counts as none elapsed
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age.count());
    PanelState s;
    set_toast(s, "已保存", kT0);
    Canvas canvas = canvas_at();
    draw_toast(canvas, s, {380, 680}, kT0 + c.age);
    EXPECT_EQ(s.toast_text.has_value(), c.drawn) << "an expired toast is dropped by the pass";
    EXPECT_EQ(canvas.ops.empty(), !c.drawn);
    EXPECT_EQ(canvas.regions.empty(), !c.drawn);
  }

  PanelState s;
  set_toast(s, "第一条", kT0);
  // A new text restarts the time. At kT0 + 3s the second toast is 2 s old and stays, although the
  // first would have ended; at 3.6 s it is 2.6 s old and goes.
  set_toast(s, "第二条", kT0 + 1s);
  EXPECT_EQ(s.toast_text, "第二条");
  EXPECT_FALSE(expire_toast(s, kT0 + 3s)) << "the newer toast's own time counts";
  EXPECT_TRUE(expire_toast(s, kT0 + 3600ms));
  EXPECT_FALSE(s.toast_text);
  EXPECT_FALSE(expire_toast(s, kT0 + 10s)) << "no toast, nothing to drop";
}

// From y = 100 the label takes 16, then come a gap of 2, the box of 28 and a gap of 8, which makes
// 154. The edges 20 and 300 are both moved in by 12, giving 32 to 288.
TEST(PanelWidgets, TextFieldLayoutAndWhatItShows) {
  struct Case {
    const char* name;
    const char* field;
    std::optional<std::string> value;
    bool focused, multiline;
    std::optional<std::string> shown;  // none: no value drawn
  };
  const Case cases[] = {
      {"empty value: an empty box, no placeholder", "dlg_title", "", false, false, std::nullopt},
      {"missing entry counts as empty", "dlg_title", std::nullopt, false, false, std::nullopt},
      {"a value", "dlg_title", "问候 & 欢迎", false, false, "问候 & 欢迎"},
      {"focused: the edit lies over it", "dlg_title", "问候", true, false, std::nullopt},
      {"a password is masked per character", "sa_pwd0", "ab密码12", false, false, "●●●●●●"},
      {"a multi-line value wraps", "dlg_content", "第一行\n第二行", false, true, "第一行\n第二行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    if (c.value) s.form[c.field] = *c.value;
    if (c.focused) s.focused_field = c.field;
    // A key that begins with dlg_title. If the lookup matched a prefix, the case with the missing
    // entry would show this text.
    s.form["dlg_titles"] = "a neighbour's text";
    Canvas canvas = canvas_at();
    int32_t y = 100;
    // The new y is returned and also written back through the argument, so a caller can stack
    // fields by passing the same variable again.
    EXPECT_EQ(draw_text_field(canvas, s, 20, 300, 12, y, "标题", c.field, c.multiline, 28), 154);
    EXPECT_EQ(y, 154);
    const TextOp* label = text_op(canvas, "标题");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, (PanelRect{32, 100, 288, 116}));
    EXPECT_EQ(label->colour, palette::kSecondary);
    EXPECT_EQ(label->font, kFontSmall);
    const PanelRect box{32, 118, 288, 146};
    // The focus changes the border even though the value is left out, since the edit window covers
    // only the inside.
    EXPECT_EQ(outline_over(canvas, box), c.focused ? palette::kAccent : palette::kLine);
    ASSERT_EQ(canvas.regions.size(), 1u);
    EXPECT_EQ(canvas.regions[0].action.kind, ActionKind::EditField);
    EXPECT_EQ(canvas.regions[0].action.text(), c.field);
    EXPECT_EQ(canvas.regions[0].rect, box);

    const std::vector<const TextOp*> texts = texts_of(canvas);
    // One text is the label alone. A stray placeholder or a value drawn under the open edit would
    // make it two.
    ASSERT_EQ(texts.size(), c.shown ? 2u : 1u);
    if (!c.shown) continue;
    EXPECT_EQ(texts[1]->text, *c.shown);
    EXPECT_EQ(texts[1]->rect, (PanelRect{38, 121, 282, 146}));
    EXPECT_EQ(texts[1]->format, c.multiline ? text_format::kWrapped : text_format::kLeftMiddle);
    EXPECT_EQ(texts[1]->font, kFontBody);
    if (std::string_view(c.field) == "sa_pwd0") {
      // None of the typed ASCII characters may be left in the drawn text, whatever stands in their
      // place.
      for (char ch : std::string("ab12")) EXPECT_EQ(texts[1]->text.find(ch), std::string::npos);
    }
  }
  EXPECT_EQ(masked(""), "");
  // The literal is split because a hexadecimal escape takes every hex digit that follows, so
  // without the break the a would become part of the escape.
  EXPECT_EQ(masked("\xFF" "a"), "●●") << "a stray byte is still one character";
}

TEST(PanelWidgets, LabelledRowsAndSelectFields) {
  Canvas canvas = canvas_at();
  int32_t y = 200;
  // A row is 22 high and the next one starts 24 further down. The label has 70 from the left
  // margin, 12 to 82, and the value takes over exactly there and runs to the right margin at 368.
  EXPECT_EQ(draw_labelled_row(canvas, 12, 380, kFontBody, y, "手机号", "138****0000"), 224);
  EXPECT_EQ(y, 224);
  EXPECT_TRUE(canvas.regions.empty());
  EXPECT_EQ(text_op(canvas, "手机号")->rect, (PanelRect{12, 200, 82, 222}));
  EXPECT_EQ(text_op(canvas, "138****0000")->rect, (PanelRect{82, 200, 368, 222}));

  Canvas select = canvas_at(120);
  // At 120 DPI the text starts 10 inside the box, 8 px scaled, and ends at 197, short of the arrow
  // that begins at 200, so a long choice is cut before it reaches the arrow.
  draw_select_field(select, {20, 50, 220, 80}, "ai_scene", "职场社交", kFontBody);
  EXPECT_EQ(outline_over(select, {20, 50, 220, 80}), palette::kLine) << "never the focus colour";
  const TextOp* shown = text_op(select, "职场社交");
  EXPECT_EQ(shown->rect, (PanelRect{30, 50, 197, 80}));
  EXPECT_EQ(shown->format, text_format::kLeftEllipsis);
  EXPECT_EQ(text_op(select, "▾")->rect, (PanelRect{200, 50, 215, 80}));
  ASSERT_EQ(select.regions.size(), 1u);
  EXPECT_EQ(select.regions[0].action.kind, ActionKind::OpenOptions);
  EXPECT_EQ(select.regions[0].action.text(), "ai_scene");
}

// The key goes into the action, and draw_chip_row compares the action's text with the selected
// key, so a chip needs no separate mark for being selected.
ChipItem group_chip(std::string label, std::string key, std::string badge = "") {
  return {std::move(label), std::move(badge), PanelAction::text(ActionKind::SelectGroup, std::move(key))};
}

TEST(PanelWidgets, ChipRowsWrapAndStopAtTwoRows) {
  // 100-wide chips (8 characters + 20) at margin 10 in 380: three fit a row (10, 116, 222).
  std::vector<ChipItem> chips;
  for (int i = 0; i < 8; ++i) chips.push_back(group_chip("chip-" + std::to_string(i) + "xx", std::to_string(i)));
  Canvas canvas = canvas_at();
  // After three chips the next would start at 328 and end at 428, past the right margin, so it
  // wraps. Rows are 28 high with 6 between them and start at 100, 134 and 168; the third is only
  // begun, but its end at 168 + 28 = 196 is still what is returned.
  EXPECT_EQ(draw_chip_row(canvas, 380, 100, 10, chips, "4"), 196) << "the row that was not drawn ends at 196";
  ASSERT_EQ(canvas.regions.size(), 6u) << "the seventh chip would open a third row: it and the eighth are left out";
  const PanelRect want[] = {{10, 100, 110, 128}, {116, 100, 216, 128}, {222, 100, 322, 128},
                            {10, 134, 110, 162}, {116, 134, 216, 162}, {222, 134, 322, 162}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(canvas.regions[i].rect, want[i]) << i;
    EXPECT_EQ(canvas.regions[i].action.text(), std::to_string(i));
  }
  EXPECT_EQ(text_op(canvas, "chip-6xx"), nullptr);

  Canvas two = canvas_at();
  chips.resize(5);
  // Five chips fill one row and part of a second, so the result is that row's end, 134 + 28.
  EXPECT_EQ(draw_chip_row(two, 380, 100, 10, chips, ""), 162);

  Canvas empty = canvas_at();
  // Without chips the height of one row is still used up, so what follows starts at the same place
  // as below a single row.
  EXPECT_EQ(draw_chip_row(empty, 380, 100, 10, {}, "all"), 128);
  EXPECT_TRUE(empty.ops.empty());
  EXPECT_TRUE(empty.regions.empty());

  Canvas wide = canvas_at();
  // The first chip is 30 x 10 + 20 = 320 wide in a width of 200. Wrapping it would only move the
  // problem down a row, so it stays at the margin; the short chip after it does wrap.
  EXPECT_EQ(draw_chip_row(wide, 200, 100, 10, {group_chip(std::string(30, 'w'), "w"), group_chip("ab", "x")}, ""),
            162);
  ASSERT_EQ(wide.regions.size(), 2u);
  EXPECT_EQ(wide.regions[0].rect, (PanelRect{10, 100, 330, 128})) << "a first chip is never wrapped; it overflows";
  EXPECT_EQ(wide.regions[1].rect, (PanelRect{10, 134, 50, 162}));
}

// Being selected outranks being hovered. An empty selected key still selects the chip whose action
// carries an empty text, which is the one for all categories, but not the one for a new category,
// because that action has no text at all.
TEST(PanelWidgets, ChipColoursAndBadges) {
  struct Case {
    const char* name;
    ChipItem chip;
    std::string selected_key;
    std::optional<PanelAction> hovered;
    Colour fill, border, label;
    std::optional<Colour> badge;
  };
  const Colour accent = palette::kAccent;
  const Case cases[] = {
      {"selected group with its badge", group_chip("工作 💼", "group_work", " 共享"), "group_work", std::nullopt, accent,
       accent, palette::kWhite, palette::kChipBadgeSelected},
      {"unselected with a badge", group_chip("私人 👤", "group_personal", " 私"), "group_work", std::nullopt,
       palette::kChip, palette::kLine, palette::kText, palette::kFaint},
      {"hovered", group_chip("⭐ 收藏", "fav"), "all", PanelAction::text(ActionKind::SelectGroup, "fav"),
       palette::kChipHover, palette::kLine, palette::kText, std::nullopt},
      {"selected and hovered stays selected", group_chip("⭐ 收藏", "fav"), "fav",
       PanelAction::text(ActionKind::SelectGroup, "fav"), accent, accent, palette::kWhite, std::nullopt},
      {"the all-categories chip", {"全部", "", PanelAction::text(ActionKind::SelectCategory, "")}, "", std::nullopt,
       accent, accent, palette::kWhite, std::nullopt},
      {"the new-category chip is never selected", {"＋", "", PanelAction::plain(ActionKind::NewCategoryHere)}, "",
       std::nullopt, palette::kChip, palette::kLine, palette::kText, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas = canvas_at(96, c.hovered);
    draw_chip_row(canvas, 380, 100, 10, {c.chip}, c.selected_key);
    // The spaces at the start of a badge are measured too: the one in the first case is three
    // characters and so 30 wide, and the chip is 40 + 30 + 20 = 90.
    const int32_t lw = fixed_width(c.chip.label, 0), bw = fixed_width(c.chip.badge, 0);
    const PanelRect chip{10, 100, 10 + lw + bw + 20, 128};
    EXPECT_EQ(round_fill_over(canvas, chip), c.fill);
    EXPECT_EQ(outline_over(canvas, chip), c.border);
    const TextOp* label = text_op(canvas, c.chip.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, c.label);
    if (c.badge) {
      const TextOp* badge = text_op(canvas, c.chip.badge);
      ASSERT_NE(badge, nullptr);
      EXPECT_EQ(badge->colour, *c.badge);
      EXPECT_EQ(badge->font, kFontSmall);
      EXPECT_EQ(label->rect, (PanelRect{20, 100, 20 + lw, 128})) << "the pair is centred in the chip";
      EXPECT_EQ(badge->rect, (PanelRect{20 + lw, 100, 20 + lw + bw + 2, 128})) << "right after the label";
    } else {
      // Without a badge the label gets the whole chip as its rectangle, which later tests use to
      // find the label that belongs to a region.
      EXPECT_EQ(label->rect, chip);
      EXPECT_EQ(label->format, text_format::kCentred);
    }
  }
}

// The width is odd: 381 / 2 = 190 with integer division, and both tabs take that width. The
// indicator is 52 wide and centred in its half, (190 - 52) / 2 = 69, in the lowest 3 pixels of the
// bar.
TEST(PanelWidgets, TabBarHalvesAndTheActiveTab) {
  for (const uint8_t tab : {uint8_t{0}, uint8_t{1}}) {
    PanelState s;
    s.tab = tab;
    Canvas canvas = canvas_at();
    EXPECT_EQ(draw_tab_bar(canvas, s, 381, 46), 80);
    ASSERT_EQ(canvas.regions.size(), 2u);
    EXPECT_EQ(canvas.regions[0].action.kind, ActionKind::ShowListTab);
    EXPECT_EQ(canvas.regions[0].rect, (PanelRect{0, 46, 190, 80}));
    EXPECT_EQ(canvas.regions[1].action.kind, ActionKind::ShowAiTab);
    EXPECT_EQ(canvas.regions[1].rect, (PanelRect{190, 46, 380, 80})) << "the last column belongs to no tab";
    const TextOp* active = text_op(canvas, tab == 0 ? "定制话术" : "AI工具箱");
    const TextOp* inactive = text_op(canvas, tab == 0 ? "AI工具箱" : "定制话术");
    EXPECT_EQ(active->colour, palette::kAccent);
    EXPECT_EQ(active->font, kFontTitle);
    EXPECT_EQ(inactive->colour, palette::kSecondary);
    EXPECT_EQ(inactive->font, kFontEdit);
    const int32_t left = tab == 0 ? 0 : 190;
    EXPECT_EQ(round_fill_over(canvas, {left + 69, 77, left + 121, 80}), palette::kAccent) << "the indicator";
  }
}

TEST(PanelWidgets, FooterLinksAndItsRightText) {
  struct Case {
    const char* name;
    bool logged_in;
    uint8_t tab;
    size_t rows;
    const char* right;
  };
  const Case cases[] = {
      {"logged out, no rows", false, 0, 0, "0 个话术"},
      {"logged in, 30 rows", true, 0, 30, "30 个话术"},
      {"the AI tab", true, 1, 30, "AI 工具箱"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s;
    s.logged_in = c.logged_in;
    s.tab = c.tab;
    // Only the number of entries matters to the footer. The indices point at no template, as the
    // model has none here.
    s.model.visible.assign(c.rows, 0);
    Canvas canvas = canvas_at();
    draw_footer(canvas, s, 380, 680);
    // The login link is drawn and recorded only while logged out; the portal link and the text on
    // the right are there in every case.
    ASSERT_EQ(canvas.regions.size(), c.logged_in ? 1u : 2u);
    EXPECT_EQ(canvas.regions[0].action.kind, ActionKind::OpenPortal);
    EXPECT_EQ(canvas.regions[0].rect, (PanelRect{10, 640, 50, 680}));
    EXPECT_EQ(text_op(canvas, "登录") != nullptr, !c.logged_in);
    if (!c.logged_in) {
      EXPECT_EQ(canvas.regions[1].action.kind, ActionKind::OpenLogin);
      EXPECT_EQ(canvas.regions[1].rect, (PanelRect{240, 640, 280, 680}));
    }
    const TextOp* right = text_op(canvas, c.right);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->rect, (PanelRect{285, 640, 370, 680}));
    EXPECT_EQ(right->format, text_format::kRightMiddle);
  }
}

// 30 replies over two groups: 0-9 in 售前 and 10-19 in 售后 (工作), 20-29 in 日常 (私人);
// every third a favourite.
PanelState thirty_replies() {
  PanelState s;
  s.model.sub_cats = {{"cat_pre", "group_work", "售前"}, {"cat_post", "group_work", "售后"},
                      {"cat_day", "group_personal", "日常"}};
  for (int i = 0; i < 30; ++i) {
    const char* cat = i < 10 ? "cat_pre" : i < 20 ? "cat_post" : "cat_day";
    s.model.templates.push_back({"srv_" + std::to_string(i), i, "话术 " + std::to_string(i),
                                 "第 " + std::to_string(i) + " 条\r\n内容", cat, i % 3 == 0});
  }
  // visible is worked out from the lists, the group and the filters, so it has to be rebuilt after
  // any of them is changed by hand. Without this call the list page would show no rows.
  library::refilter_templates(s.model);
  return s;
}

// The list area of a 380 x 680 panel at 96 DPI under "all": the group chips take two rows
// (126-154, 160-188), so the list runs from 198 to 638 (440 high).
constexpr int32_t kListTop = 198, kListBottom = 638;

// The state is taken by reference and not const, because painting writes the corrected scroll
// offset back into it.
Canvas paint_list(PanelState& s, PanelSize client = {380, 680}, std::optional<PanelAction> hovered = std::nullopt) {
  Canvas canvas = canvas_at(96, std::move(hovered));
  draw_list_page(canvas, s, client);
  return canvas;
}

// The numbers are positions among the visible rows, in the order in which they were recorded.
std::vector<size_t> rows_recorded(const Canvas& c) {
  std::vector<size_t> rows;
  for (const HitRegion& r : regions_of(c, ActionKind::SelectRow)) rows.push_back(r.action.index());
  return rows;
}

// Each row takes 58, its body 52 of that. The first row drawn is scroll / 58, and the end is (440
// + scroll) / 58 + 1, held at the number of rows: with 100 that is 1 and 540 / 58 + 1 = 10, and
// with 1300 the 31 is lowered to 30. The last row's gap belongs to the total of 30 x 58 = 1740.
TEST(PanelListPage, WhichRowsAPassDrawsAndRecords) {
  struct Case {
    int32_t scroll, clamped;
    size_t first, end;    // rows drawn
    size_t first_region;  // a row whose body lies wholly above the list is drawn, clipped away, and not recorded
  };
  const Case cases[] = {
      {0, 0, 0, 8, 0},
      {57, 57, 0, 9, 1},  // (440 + 57) / 58 + 1; row 0 ends at 193, above the list's top at 198
      {100, 100, 1, 10, 1},
      {1300, 1300, 22, 30, 22},  // the last row's bottom on the list's bottom
      {5000, 1300, 22, 30, 22},  // past the end: lowered to 1740 - 440
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    PanelState s = thirty_replies();
    s.model.list_scroll = c.scroll;
    const Canvas canvas = paint_list(s);
    EXPECT_EQ(s.model.list_scroll, c.clamped);
    std::vector<size_t> want;
    for (size_t k = c.first_region; k < c.end; ++k) want.push_back(k);
    EXPECT_EQ(rows_recorded(canvas), want);
    size_t titles = 0;
    // The active tab's caption has the same font and contains 话术 without a space after it, so the
    // space keeps it out of the count. The text is searched for because favourites have a star in
    // front.
    for (const TextOp* t : texts_of(canvas)) titles += t->font == kFontTitle && t->text.find("话术 ") != std::string::npos;
    EXPECT_EQ(titles, c.end - c.first) << "only the rows in view are drawn";
  }
}

// The offset can be out of range whenever the rows or the window have shrunk since it was set. The
// limit is the total height less the list's height, and at least 0: 8 rows are 464 in an area of
// 406, which leaves 58.
TEST(PanelListPage, TheScrollIsLoweredOnEveryPass) {
  struct Case {
    const char* name;
    size_t rows;
    int32_t height;
    int32_t scroll, after;
    bool thumb;
  };
  const Case cases[] = {
      {"no rows force 0", 0, 680, 250, 0, false},
      {"rows that fit exactly: no scrolling, no thumb", 7, 646, 30, 0, false},  // 7 x 58 = 406 = 604 - 198
      {"one row more than fits", 8, 646, 100, 58, true},
      {"an offset within range stays", 30, 680, 650, 650, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = thirty_replies();
    // Cutting the list of visible rows stands for a narrower filter, without a refilter that could
    // touch the offset itself.
    s.model.visible.resize(c.rows);
    s.model.list_scroll = c.scroll;
    const Canvas canvas = paint_list(s, {380, c.height});
    EXPECT_EQ(s.model.list_scroll, c.after);
    bool thumb = false;
    // The indicator records no region and has no text, so it is recognised by its colour.
    for (const DrawOp& op : canvas.ops)
      if (const auto* f = std::get_if<RoundFillOp>(&op)) thumb |= f->colour == palette::kScrollIndicator;
    EXPECT_EQ(thumb, c.thumb);
  }
}

TEST(PanelListPage, TheThumbShowsTheShareInViewAndWhereItIs) {
  struct Case {
    int32_t scroll;
    PanelRect thumb;
  };
  // th = 440 * 440 / 1740 = 111; tt = 198 + (440 - 111) * scroll / 1300.
  const Case cases[] = {{0, {374, 198, 377, 309}}, {650, {374, 362, 377, 473}}, {1300, {374, 527, 377, 638}}};
  for (const Case& c : cases) {
    PanelState s = thirty_replies();
    s.model.list_scroll = c.scroll;
    const Canvas canvas = paint_list(s);
    EXPECT_EQ(round_fill_over(canvas, c.thumb), palette::kScrollIndicator) << c.scroll;
  }
  // list_window does the arithmetic without a canvas: 200 rows of 58 are 11600, and less the 100
  // in view the offset can reach 11500.
  const ListWindow few = list_window(200, 58, 100, 0);
  EXPECT_EQ(few.total, 11600);
  EXPECT_EQ(few.max_scroll, 11500);
  PanelState s = thirty_replies();
  s.model.visible.assign(200, 0);
  // The list ends 42 above the bottom, at 298, which leaves 100 below its top at 198. The share in
  // view, 100 x 100 / 11600, comes to 0 in whole pixels, so the thumb is raised to its least
  // height of 24.
  const Canvas canvas = paint_list(s, {380, 340});  // a list area of 100
  EXPECT_EQ(round_fill_over(canvas, {374, 198, 377, 222}), palette::kScrollIndicator) << "never shorter than 24";
}

TEST(PanelListPage, ARowItsTitlePreviewAndLinks) {
  PanelState s = thirty_replies();
  // Row 3 is a favourite, since 3 is divisible by 3, so the star goes in front of this title as
  // well. It is put there by the painter; the stored title stays without it.
  s.model.templates[3].title = "一个很长很长的标题";
  const Canvas canvas = paint_list(s);
  // Row 3: T = 198 + 3 x 58 = 372, B = 424.
  const TextOp* title = text_op(canvas, "⭐ 一个很长很长的标题");
  ASSERT_NE(title, nullptr) << "a favourite's title starts with the star and a space";
  EXPECT_EQ(title->rect, (PanelRect{20, 378, 314, 398}));
  EXPECT_EQ(title->format, text_format::kLeftEllipsis);
  EXPECT_EQ(title->font, kFontTitle);
  ASSERT_NE(text_op(canvas, "话术 4"), nullptr) << "no star on the others";
  // The reply's content has CR LF at this place, and each of the two becomes a space.
  const TextOp* preview = text_op(canvas, "第 3 条  内容");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->rect, (PanelRect{20, 398, 360, 422}));
  EXPECT_EQ(preview->format, text_format::kLeftEllipsis) << "one whole line, cut with an ellipsis";
  EXPECT_EQ(preview->colour, palette::kSecondary);

  struct Link {
    ActionKind kind;
    PanelRect rect;
  };
  const Link links[] = {{ActionKind::SelectRow, {10, 372, 370, 424}},
                        {ActionKind::PasteReply, {340, 376, 364, 396}},
                        {ActionKind::SendReply, {312, 376, 336, 396}}};
  std::vector<HitRegion> row3;
  // The class is checked before index() is called, because the list also holds actions without an
  // index, such as those of the title bar and the chips.
  for (const HitRegion& r : canvas.regions)
    if (payload_class(r.action.kind) == PayloadClass::Index && r.action.index() == 3) row3.push_back(r);
  ASSERT_EQ(row3.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(row3[i].action.kind, links[i].kind) << "the row first, then its links on top";
    EXPECT_EQ(row3[i].rect, links[i].rect);
  }
  // The point lies in the row's body and in the paste link. The link wins because it was recorded
  // after the row; in the other order no press could reach it.
  const std::optional<size_t> on_paste = hit_test(canvas.regions, 350, 380);
  ASSERT_TRUE(on_paste);
  EXPECT_EQ(canvas.regions[*on_paste].action.kind, ActionKind::PasteReply);
  const std::optional<size_t> on_body = hit_test(canvas.regions, 100, 410);
  ASSERT_TRUE(on_body);
  EXPECT_EQ(canvas.regions[*on_body].action.kind, ActionKind::SelectRow);
}

// CR and LF each become one space on their own, so a CR LF gives two, and the preview has as many
// bytes as the content. Tabs and everything else pass through unchanged.
TEST(PanelListPage, PreviewsKeepEverythingButLineBreaks) {
  struct Case {
    std::string content, preview;
  };
  const Case cases[] = {{"a\r\nb", "a  b"}, {"\n\n", "  "}, {"a\rb\tc", "a b\tc"}, {"", ""}, {"您好，请稍等", "您好，请稍等"}};
  for (const Case& c : cases) EXPECT_EQ(preview_text(c.content), c.preview) << c.content;
}

// The row looks hovered only if the hovered action is selecting that same row. Over one of its
// links the hovered action is the link's, so the row stays plain, and a selected row keeps its
// look in either case.
TEST(PanelListPage, SelectedAndHoveredRows) {
  struct Case {
    const char* name;
    int32_t selected;
    std::optional<PanelAction> hovered;
    Colour fill, border;
  };
  const Case cases[] = {
      {"plain", -1, std::nullopt, palette::kWhite, palette::kLine},
      {"hovered", -1, PanelAction::at(ActionKind::SelectRow, 1), palette::kRowHover, palette::kLine},
      {"another row hovered", -1, PanelAction::at(ActionKind::SelectRow, 2), palette::kWhite, palette::kLine},
      {"over its link: the link's hover, a plain row", -1, PanelAction::at(ActionKind::PasteReply, 1), palette::kWhite,
       palette::kLine},
      {"selected", 1, std::nullopt, palette::kRowSelected, palette::kAccent},
      {"selected and hovered stays selected", 1, PanelAction::at(ActionKind::SelectRow, 1), palette::kRowSelected,
       palette::kAccent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = thirty_replies();
    s.model.selected = c.selected;
    const Canvas canvas = paint_list(s, {380, 680}, c.hovered);
    // Row 1 starts one step of 58 below the list's top: 198 + 58 = 256, and its body ends 52
    // further down.
    const PanelRect row1{10, 256, 370, 308};
    EXPECT_EQ(round_fill_over(canvas, row1), c.fill);
    EXPECT_EQ(outline_over(canvas, row1), c.border);
  }
}

TEST(PanelListPage, ChipsByGroupAndTheListAreaBelowThem) {
  struct Case {
    const char* name;
    std::string group, category;
    std::vector<std::string> category_chips;  // empty: no category row
    std::string selected_category;
  };
  const Case cases[] = {
      {"all: no category row", "all", "", {}, ""},
      {"favourites: no category row", "fav", "", {}, ""},
      {"a group: all, its categories, new", "group_work", "", {"全部", "售前", "售后", "＋"}, "全部"},
      {"one category chosen", "group_work", "cat_post", {"全部", "售前", "售后", "＋"}, "售后"},
      {"a group without categories", "group_extra", "", {"全部", "＋"}, "全部"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = thirty_replies();
    // A group with an empty type and without categories or replies, to show that its category row
    // still has the chip for all and the one for adding.
    s.model.groups.push_back({"group_extra", "外包", "📦", ""});
    s.model.group_key = c.group;
    s.model.sub_cat_filter = c.category;
    // Group and category were set directly, so the visible rows are out of date until this call.
    library::refilter_templates(s.model);
    const Canvas canvas = paint_list(s);
    const std::vector<HitRegion> groups = regions_of(canvas, ActionKind::SelectGroup);
    std::vector<std::string> keys;
    for (const HitRegion& r : groups) keys.push_back(r.action.text());
    EXPECT_EQ(keys, (std::vector<std::string>{"all", "group_work", "group_personal", "group_extra", "ai", "fav"}));

    std::vector<std::string> labels;
    for (const HitRegion& r : canvas.regions) {
      if (r.action.kind != ActionKind::SelectCategory && r.action.kind != ActionKind::NewCategoryHere) continue;
      // A chip without a badge draws its label over exactly the rectangle it records, and that
      // equality pairs each region with its caption.
      for (const TextOp* t : texts_of(canvas))
        if (t->rect == r.rect) labels.push_back(t->text);
    }
    EXPECT_EQ(labels, c.category_chips);
    // Group chips: 📋 全部 60, 工作 💼 90, 私人 👤 80, 外包 📦 90 on row one; AI and ⭐ on row two.
    const int32_t list_top = c.category_chips.empty() ? kListTop : kListTop + 28;  // one category row more
    const std::vector<HitRegion> rows = regions_of(canvas, ActionKind::SelectRow);
    // The extra group has no replies, so it has no first row whose position could be checked.
    if (!rows.empty()) EXPECT_EQ(rows[0].rect.top, list_top);
    for (const DrawOp& op : canvas.ops) {
      // The limit on the top edge passes over the lit group chip, whose rows end at 188, and the
      // tab indicator; of the accent fills, the category chip is the one left.
      if (const auto* f = std::get_if<RoundFillOp>(&op); f && f->colour == palette::kAccent && f->rect.top >= 194) {
        for (const TextOp* t : texts_of(canvas))
          if (t->rect == f->rect) EXPECT_EQ(t->text, c.selected_category) << "the lit category chip";
      }
    }
  }
}

// Only the exact lower-case private gives 私. An empty type, Private with a capital and shared all
// give 共享. The seven chips are the one for all, the four groups in order, then AI and favourites,
// so group i is chip i + 1.
TEST(PanelListPage, GroupChipBadgesFollowTheGroupType) {
  PanelModel m;
  m.groups = {{"g1", "A", "🅰", "private"}, {"g2", "B", "🅱", ""}, {"g3", "C", "©", "Private"}, {"g4", "D", "🇩", "shared"}};
  const std::vector<ChipItem> chips = group_chips(m);
  ASSERT_EQ(chips.size(), 7u);
  EXPECT_EQ(chips[0].label, "📋 全部");
  EXPECT_EQ(chips[1].label, "A 🅰");
  const char* badges[] = {" 私", " 共享", " 共享", " 共享"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(chips[i + 1].badge, badges[i]) << m.groups[i].type;
  EXPECT_EQ(chips[5].label, "AI 智能回复");
  EXPECT_EQ(chips[5].action.text(), "ai");
  EXPECT_EQ(chips[6].label, "⭐ 收藏");
  EXPECT_TRUE(chips[6].badge.empty());
}

// The box and its region are there in every case; only the border and the text inside depend on
// the field. A missing entry and an empty one look the same, and while the field is being edited
// its value is left out so that it is not drawn beneath the edit.
TEST(PanelListPage, TheSearchBox) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    bool focused;
    std::optional<std::pair<std::string, Colour>> shown;
  };
  const Case cases[] = {
      {"no field yet: placeholder", std::nullopt, false, std::make_pair("搜索话术标题或内容...", palette::kFaint)},
      {"empty: placeholder", "", false, std::make_pair("搜索话术标题或内容...", palette::kFaint)},
      {"a value", "退款", false, std::make_pair("退款", palette::kText)},
      {"being edited: nothing inside", "退款", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelState s = thirty_replies();
    if (c.value) s.form["search"] = *c.value;
    if (c.focused) s.focused_field = "search";
    const Canvas canvas = paint_list(s);
    const PanelRect box{10, 88, 370, 118};
    EXPECT_EQ(outline_over(canvas, box), c.focused ? palette::kAccent : palette::kLine);
    const std::vector<HitRegion> edit = regions_of(canvas, ActionKind::EditField);
    ASSERT_EQ(edit.size(), 1u);
    EXPECT_EQ(edit[0].action.text(), "search");
    EXPECT_EQ(edit[0].rect, box);
    // Looked up by position and not by text, so an unexpected text inside the box is found too.
    const TextOp* inside = nullptr;
    for (const TextOp* t : texts_of(canvas))
      if (t->rect == PanelRect{18, 88, 364, 118}) inside = t;
    ASSERT_EQ(inside != nullptr, c.shown.has_value());
    if (inside) {
      EXPECT_EQ(inside->text, c.shown->first);
      EXPECT_EQ(inside->colour, c.shown->second);
      EXPECT_EQ(inside->font, kFontEdit);
    }
  }
}

TEST(PanelListPage, TheEmptyState) {
  PanelState s = thirty_replies();
  s.model.group_key = "fav";
  // The form entry is what the search box shows and search_text is what the filter reads. They are
  // separate, so a change of the search has to set both before filtering.
  s.form["search"] = "不存在";
  s.model.search_text = "不存在";
  library::refilter_templates(s.model);
  // Set after the filter has run, so that it is the pass that has to bring the offset back to 0.
  s.model.list_scroll = 120;
  const Canvas canvas = paint_list(s);
  EXPECT_EQ(s.model.list_scroll, 0);
  EXPECT_TRUE(regions_of(canvas, ActionKind::SelectRow).empty());
  struct Line {
    const char* text;
    PanelRect rect;
    int font;
  };
  // The lines start 40 below the list's top: the icon from 238 with a height of 30, a gap of 6,
  // then two lines of 22 each.
  const Line lines[] = {{"📭", {0, 238, 380, 268}, kFontIcon},
                        {"没有找到话术", {0, 274, 380, 296}, kFontEdit},
                        {"在空白处点右键，可新建话术 / 二级分类", {0, 296, 380, 318}, kFontSmall}};
  for (const Line& l : lines) {
    const TextOp* t = text_op(canvas, l.text);
    ASSERT_NE(t, nullptr) << l.text;
    EXPECT_EQ(t->rect, l.rect);
    EXPECT_EQ(t->font, l.font);
    EXPECT_EQ(t->format, text_format::kCentredTop);
  }
  EXPECT_NE(text_op(canvas, "0 个话术"), nullptr);
}

// A row scrolled half out of the list must not take presses meant for the chips above it, nor
// reach under the footer below.
TEST(PanelListPage, RowsAndTheirRegionsStayInsideTheListArea) {
  PanelState s = thirty_replies();
  s.model.list_scroll = 29;  // row 0 runs from 169 to 221; its links at 173-193 are hidden
  const Canvas canvas = paint_list(s);
  const std::vector<HitRegion> rows = regions_of(canvas, ActionKind::SelectRow);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].action.index(), 0u);
  // Unclipped, the row would begin at 169, in the second chip row. Its region is narrowed to the
  // part that can be seen, because hit_test knows nothing of the drawing clip.
  EXPECT_EQ(rows[0].rect, (PanelRect{10, kListTop, 370, 221})) << "cut at the list's top";
  for (const ActionKind link : {ActionKind::PasteReply, ActionKind::SendReply}) {
    for (const HitRegion& r : regions_of(canvas, link)) {
      EXPECT_NE(r.action.index(), 0u) << "links wholly above the list are dropped";
      EXPECT_GE(r.rect.top, kListTop);
      EXPECT_LE(r.rect.bottom, kListBottom);
    }
  }
  const HitRegion& last = rows.back();
  EXPECT_EQ(last.action.index(), 8u);
  // Row 8 would end at 633 + 52 = 685, well inside the footer, so just 5 of its pixels can be
  // pressed.
  EXPECT_EQ(last.rect, (PanelRect{10, 633, 370, kListBottom})) << "row 8 starts at 198 - 29 + 8 x 58 and is cut at the list's bottom";
  // The chips for all, the two groups and AI are 60, 90, 80 and 90 wide and end at 348, so the
  // favourites chip no longer fits and stands alone in the second row, where the scrolled row 0
  // passes beneath it.
  const std::optional<size_t> chip = hit_test(canvas.regions, 20, 180);
  ASSERT_TRUE(chip);
  EXPECT_EQ(canvas.regions[*chip].action.text(), "fav") << "the second chip row, not the row drawn over it";
  const std::optional<size_t> login = hit_test(canvas.regions, 250, 650);
  ASSERT_TRUE(login);
  EXPECT_EQ(canvas.regions[*login].action.kind, ActionKind::OpenLogin) << "the footer";
  std::optional<size_t> below = hit_test(canvas.regions, 100, 636);
  ASSERT_TRUE(below);
  EXPECT_EQ(canvas.regions[*below].action.index(), 8u);
  // The list ends at 638 and the footer's links start at 640, so this point belongs to neither.
  EXPECT_FALSE(hit_test(canvas.regions, 100, 639)) << "nothing of row 8 under the footer's blank part";

  // The drawing is limited to the same area, and the limit lifted before the footer.
  std::vector<ClipOp> clips;
  for (const DrawOp& op : canvas.ops)
    if (const auto* clip = std::get_if<ClipOp>(&op)) clips.push_back(*clip);
  // The pair belongs together: the second op carries no rectangle and ends the limit. Without it
  // everything drawn later in the pass, the footer first, would be cut to the list area.
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].rect, (PanelRect{0, kListTop, 380, kListBottom}));
  EXPECT_FALSE(clips[1].rect);
}

// The pass: what is drawn later lies on top and takes the press.
struct PassFixture {
  PanelState state = thirty_replies();
  PanelRoutines routines;
  int manage_paints = 0;

  PassFixture() {
    // The routine refers to this fixture, so a PassFixture must not be copied or moved after it is
    // built. The page paints a white ground and one button, enough to tell its own controls from
    // the rest it covers.
    routines.paint_manage_page = [this](Canvas& c, PanelState& s, PanelSize client) {
      ++manage_paints;
      // The page has to be given the state itself and not a copy, or its changes would be lost
      // after the pass.
      EXPECT_EQ(&s, &state);
      fill_rect(c, {0, 46, client.width, client.height}, palette::kWhite);
      draw_button(c, {300, 60, 360, 90}, "↩ 返回", PanelAction::plain(ActionKind::CloseManage), palette::kWhite,
                  palette::kAccent, kFontBody);
    };
  }
  Canvas paint(SteadyTime now = kT0) {
    Canvas c = canvas_at();
    // One full pass over a fresh canvas. The state is kept from one call to the next, so a test
    // can paint twice and see what the first pass changed.
    layout_panel(state, {380, 680}, c, now, routines);
    return c;
  }
  std::optional<ActionKind> kind_at(const Canvas& c, int32_t x, int32_t y) {
    const std::optional<size_t> hit = hit_test(c.regions, x, y);
    return hit ? std::optional<ActionKind>(c.regions[*hit].action.kind) : std::nullopt;
  }
};

// Presses go to the region recorded last, so an overlay needs no list of what it covers: it
// records a block over its area and then its own controls. The regions beneath stay recorded but
// can no longer be reached. The management page begins below the title bar, at 46, which leaves
// the header's buttons working.
TEST(PanelPass, OverlaysTakeThePressesOverWhatTheyCover) {
  struct Probe {
    int32_t x, y;
    // No value means that no region holds the point, which differs from a block: there a region
    // does take the press.
    std::optional<ActionKind> kind;
  };
  struct Case {
    const char* name;
    bool manage, toast;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"the list alone",
       false,
       false,
       {{100, 230, ActionKind::SelectRow}, {350, 205, ActionKind::PasteReply}, {100, 100, ActionKind::EditField},
        {360, 20, ActionKind::HidePanel}, {100, 20, std::nullopt}, {250, 650, ActionKind::OpenLogin}}},
      {"the management page: its own controls, blocks elsewhere, the header live",
       true,
       false,
       {{100, 230, ActionKind::Block}, {350, 205, ActionKind::Block}, {100, 100, ActionKind::Block},
        {250, 650, ActionKind::Block}, {310, 70, ActionKind::CloseManage}, {360, 20, ActionKind::HidePanel},
        {210, 20, ActionKind::OpenManage}, {100, 20, std::nullopt}}},
      {"a toast over a row and the list",
       false,
       true,
       {{190, 610, ActionKind::Block}, {100, 610, ActionKind::SelectRow}, {100, 230, ActionKind::SelectRow}}},
      {"both",
       true,
       true,
       {{190, 600, ActionKind::Block}, {310, 70, ActionKind::CloseManage}, {360, 20, ActionKind::HidePanel}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassFixture f;
    f.state.manage_open = c.manage;
    // This text has ten characters, so the pill is 128 wide, from 126 to 254. The probe at x = 190
    // hits it, and the one at x = 100 falls beside it on the row.
    if (c.toast) set_toast(f.state, "✓ 已发送：话术 1", kT0);
    const Canvas canvas = f.paint();
    EXPECT_EQ(f.manage_paints, c.manage ? 1 : 0);
    for (const Probe& p : c.probes) EXPECT_EQ(f.kind_at(canvas, p.x, p.y), p.kind) << p.x << "," << p.y;
    EXPECT_FALSE(regions_of(canvas, ActionKind::SelectRow).empty()) << "what an overlay covers stays in the list";
  }
}

// The order decides both what is seen and what takes a press: ground, title bar, the tab's page,
// the management page, and the toast on top of them all.
TEST(PanelPass, TheOrderOfThePass) {
  PassFixture f;
  f.state.manage_open = true;
  set_toast(f.state, "已保存", kT0);
  const Canvas canvas = f.paint();
  ASSERT_FALSE(canvas.ops.empty());
  EXPECT_EQ(std::get<FillOp>(canvas.ops[0]).rect, (PanelRect{0, 0, 380, 680})) << "white ground first";
  EXPECT_EQ(std::get<FillOp>(canvas.ops[0]).colour, palette::kWhite);
  EXPECT_EQ(std::get<FillOp>(canvas.ops[1]).rect, (PanelRect{0, 0, 1, 46})) << "then the bar";
  EXPECT_EQ(canvas.regions.front().action.kind, ActionKind::HidePanel);
  ASSERT_GE(canvas.regions.size(), 3u);
  const size_t n = canvas.regions.size();
  // If the page's block came after its button, the block would take the press meant for the
  // button.
  EXPECT_TRUE(is_block(canvas.regions[n - 3].action));
  EXPECT_EQ(canvas.regions[n - 3].rect, (PanelRect{0, 46, 380, 680})) << "the page's block before the page";
  EXPECT_EQ(canvas.regions[n - 2].action.kind, ActionKind::CloseManage);
  EXPECT_TRUE(is_block(canvas.regions[n - 1].action)) << "the toast last";
  EXPECT_TRUE(std::holds_alternative<TextOp>(canvas.ops.back()));
  EXPECT_EQ(std::get<TextOp>(canvas.ops.back()).text, "已保存");

  // The same state is painted again 2.6 s after the toast was set, which is past its limit of 2.5
  // s, so the page's button is once more the last region.
  Canvas later = f.paint(kT0 + 2600ms);
  EXPECT_FALSE(f.state.toast_text) << "an expired toast is dropped by the pass";
  EXPECT_EQ(later.regions.back().action.kind, ActionKind::CloseManage) << "and leaves no block behind";

  PassFixture ai;
  ai.state.tab = 1;
  const Canvas page = ai.paint();
  EXPECT_TRUE(regions_of(page, ActionKind::SelectRow).empty());
  EXPECT_EQ(regions_of(page, ActionKind::ShowListTab).size(), 1u);
  // This is the footer's text, which has a space after AI. The tab's caption is written without
  // one, so it cannot satisfy this check.
  EXPECT_NE(text_op(page, "AI 工具箱"), nullptr);
}

// --- Message boxes -------------------------------------------------------------------------

struct BoxCall {
  std::string text, caption;
  uint32_t style = 0;
};
// answer_box is a plain function without captures, so the calls it records and the answer it gives
// have to be kept in globals. Both are set anew before each use.
std::vector<BoxCall> g_box_calls;
int g_box_answer = 0;
int answer_box(std::string_view text, std::string_view caption, uint32_t style) {
  g_box_calls.push_back({std::string(text), std::string(caption), style});
  return g_box_answer;
}

TEST(PanelBoxes, WarningsAndQuestionsWithTheirStylesAndAnswers) {
  // The pointer is shared by the whole process, so the previous one is kept here and put back at
  // the end for whatever runs next.
  const MessageBoxCall before = PANEL_MESSAGE_BOX.exchange(answer_box);
  struct Case {
    // Of the Win32 results only IDYES, 6, counts as consent. IDNO is 7, IDOK 1 and IDCANCEL 2, and
    // MessageBox returns 0 when it fails; all of these must leave the item undeleted.
    int answer;
    bool yes;
  };
  const Case cases[] = {{6, true}, {7, false}, {0, false}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    g_box_calls.clear();
    g_box_answer = c.answer;
    EXPECT_EQ(confirm_box("确定删除这条话术吗？"), c.yes) << c.answer;
    ASSERT_EQ(g_box_calls.size(), 1u);
    EXPECT_EQ(g_box_calls[0].text, "确定删除这条话术吗？");
    EXPECT_EQ(g_box_calls[0].caption, "Tessavine");
    // The sum of the Win32 flags 0x4 for Yes and No, 0x30 for the warning icon, 0x10000 for the
    // foreground and 0x40000 for top-most. The warning below differs just by the missing 0x4.
    EXPECT_EQ(g_box_calls[0].style, 0x50034u) << "Yes and No, warning icon, top-most, to the front";
  }
  g_box_calls.clear();
  warn_box("请先选择分类");
  ASSERT_EQ(g_box_calls.size(), 1u);
  EXPECT_EQ(g_box_calls[0].style, 0x50030u) << "one OK button";

  PANEL_MESSAGE_BOX.store(nullptr);
  EXPECT_FALSE(confirm_box("没有可显示的框")) << "a box that cannot be shown answers No";
  // There is no answer to check here; the call has to return without going through the null
  // pointer.
  warn_box("没有可显示的框");
  PANEL_MESSAGE_BOX.store(before);
}

}  // namespace
