// The panel's context menus: which menu a right click opens over the regions of a paint (rows,
// chips, header buttons, the AI page, overlays), the entries and their favourite label, the
// action of each id, and a choice made after the library changed under the open menu.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/panel_model.h"
#include "panel/panel_menu.h"

namespace {

using namespace panel;

// Three replies of category c1; the second is a favourite.
PanelModel three_replies() {
  PanelModel m;
  m.sub_cats = {{"c1", "group_work", "售前", 1}, {"c2", "group_work", "售后", 2}};
  m.templates = {{"srv_1", 1, "问候", "您好", "c1", false},
                 {"srv_2", 2, "催付", "记得付款", "c1", true},
                 {"srv_3", 3, "发货", "已发货", "c1", false}};
  library::refilter_templates(m);
  return m;
}

std::vector<std::string> texts(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries) out.push_back(e.id == 0 ? "---" : std::to_string(e.id) + " " + e.text);
  return out;
}

const std::vector<std::string> kRowMenu = {"1 ⬆ 上移一位",  "2 ⬇ 下移一位",     "---",      "3 ⭐ 收藏",
                                           "4 ✎ 编辑",      "5 📋 复制",         "6 ➤ 一键发送", "---",
                                           "7 ＋ 新建话术", "8 ＋ 新建二级分类", "---",      "9 🗑 删除话术"};
const std::vector<std::string> kCategoryMenu = {"10 ＋ 新建话术", "12 ＋ 新建二级分类", "---", "11 🗑 删除分类"};
const std::vector<std::string> kBlankMenu = {"20 ＋ 新建话术", "21 ＋ 新建二级分类"};

HitRegion region(PanelAction a, PanelRect r) { return {std::move(a), r}; }

// A list page as a paint records it, in drawing order: the header buttons, the chips, the rows
// with their links on top; the AI page's controls in their own paint.
HitRegions list_page() {
  return {region(PanelAction::plain(ActionKind::ToggleSnap), {250, 8, 280, 38}),
          region(PanelAction::text(ActionKind::SelectGroup, "group_work"), {10, 60, 80, 84}),
          region(PanelAction::text(ActionKind::SelectCategory, ""), {10, 90, 60, 114}),
          region(PanelAction::text(ActionKind::SelectCategory, "c1"), {70, 90, 130, 114}),
          region(PanelAction::at(ActionKind::SelectRow, 0), {0, 200, 380, 260}),
          region(PanelAction::at(ActionKind::SelectRow, 1), {0, 260, 380, 320}),
          region(PanelAction::at(ActionKind::PasteReply, 1), {320, 270, 360, 290})};
}
HitRegions ai_page() {
  return {region(PanelAction::at(ActionKind::PickAiTool, 1), {10, 90, 120, 120}),
          region(PanelAction::plain(ActionKind::RunAiTool), {10, 400, 370, 440})};
}
// The list with an overlay over its rows (the management page, a dialog or the toast).
HitRegions overlaid(HitRegions regions) {
  regions.push_back(region(PanelAction::plain(ActionKind::Block), {0, 46, 380, 680}));
  return regions;
}

TEST(PanelMenu, WhichMenuAPointOpens) {
  struct Case {
    const char* where;
    HitRegions regions;
    int32_t x, y;
    MenuKind kind;
    std::vector<std::string> entries;
    std::optional<std::string> reply;
    std::string category;
  };
  const Case cases[] = {
      {"a reply row", list_page(), 100, 230, MenuKind::Row, kRowMenu, "srv_1", ""},
      {"a favourite's row", list_page(), 100, 300, MenuKind::Row, [] {
         std::vector<std::string> m = kRowMenu;
         m[3] = "3 取消收藏";
         return m;
       }(), "srv_2", ""},
      {"a category chip", list_page(), 100, 100, MenuKind::Category, kCategoryMenu, std::nullopt, "c1"},
      {"the chip of all categories", list_page(), 30, 100, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"a group chip", list_page(), 40, 70, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"a header button", list_page(), 260, 20, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"a row's link drawn over the row", list_page(), 340, 280, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"empty space", list_page(), 200, 150, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"the AI page", ai_page(), 50, 420, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"an overlay's block over a row", overlaid(list_page()), 100, 230, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"an overlay's block over a chip", overlaid(list_page()), 100, 100, MenuKind::Blank, kBlankMenu, std::nullopt, ""},
      {"a header button beside the overlay", overlaid(list_page()), 260, 20, MenuKind::Blank, kBlankMenu, std::nullopt,
       ""},
  };
  const PanelModel model = three_replies();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const ContextMenu menu = context_menu_at(c.regions, c.x, c.y, model);
    EXPECT_EQ(menu.kind, c.kind);
    EXPECT_EQ(texts(menu.entries), c.entries);
    EXPECT_EQ(menu.reply_id, c.reply);
    EXPECT_EQ(menu.category_id, c.category);
  }
}

TEST(PanelMenu, TheFavouriteEntryNamesWhatTheRowShows) {
  PanelModel m = three_replies();
  struct Case {
    const char* why;
    size_t row;
    std::string_view label;
  };
  const Case cases[] = {
      {"a favourite", 1, "取消收藏"},
      {"no favourite", 0, "⭐ 收藏"},
      {"a row past the end", 3, "⭐ 收藏"},
  };
  for (const Case& c : cases) EXPECT_EQ(favourite_label(m, c.row), c.label) << c.why;
  m.visible = {7};  // a row pointing past the replies
  EXPECT_EQ(favourite_label(m, 0), "⭐ 收藏") << "a row whose reply is gone";

  // A row that shows no reply still opens the row menu, and none of its reply's entries acts.
  HitRegions stale = {region(PanelAction::at(ActionKind::SelectRow, 5), {0, 200, 380, 260})};
  const ContextMenu menu = context_menu_at(stale, 100, 230, three_replies());
  EXPECT_EQ(texts(menu.entries), kRowMenu);
  EXPECT_FALSE(menu.reply_id);
  for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 9u}) EXPECT_FALSE(menu_choice_action(menu, id, three_replies())) << id;
  EXPECT_TRUE(menu_choice_action(menu, 7, three_replies()));
}

TEST(PanelMenu, EachIdBecomesItsAction) {
  const PanelModel m = three_replies();
  const ContextMenu row = context_menu_at(list_page(), 100, 300, m);  // row 1
  const ContextMenu category = context_menu_at(list_page(), 100, 100, m);
  const ContextMenu blank = context_menu_at(list_page(), 200, 150, m);
  struct Case {
    const ContextMenu* menu;
    uint32_t id;
    std::optional<PanelAction> action;
  };
  const Case cases[] = {
      {&row, 1, PanelAction::move_reply(1, -1)},
      {&row, 2, PanelAction::move_reply(1, +1)},
      {&row, 3, PanelAction::at(ActionKind::ToggleFavourite, 1)},
      {&row, 4, PanelAction::at(ActionKind::EditReply, 1)},
      {&row, 5, PanelAction::at(ActionKind::PasteReply, 1)},
      {&row, 6, PanelAction::at(ActionKind::SendReply, 1)},
      {&row, 7, PanelAction::plain(ActionKind::NewScriptFromMenu)},
      {&row, 8, PanelAction::plain(ActionKind::NewCategoryFromMenu)},
      {&row, 9, PanelAction::at(ActionKind::DeleteReply, 1)},
      {&category, 10, PanelAction::plain(ActionKind::NewScriptFromMenu)},
      {&category, 12, PanelAction::plain(ActionKind::NewCategoryFromMenu)},
      {&category, 11, PanelAction::text(ActionKind::DeleteCategory, "c1")},
      {&blank, 20, PanelAction::plain(ActionKind::NewScriptFromMenu)},
      {&blank, 21, PanelAction::plain(ActionKind::NewCategoryFromMenu)},
      // Ids of another menu, and the dismissal.
      {&row, 11, std::nullopt},
      {&row, 20, std::nullopt},
      {&category, 1, std::nullopt},
      {&blank, 7, std::nullopt},
      {&blank, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::optional<PanelAction> got = menu_choice_action(*c.menu, c.id, m);
    ASSERT_EQ(got.has_value(), c.action.has_value());
    if (got) {
      EXPECT_TRUE(panel_action_eq(*got, *c.action));
      EXPECT_EQ(got->delta, c.action->delta);
    }
  }
}

TEST(PanelMenu, AChoiceActsOnTheReplyTheMenuOpenedFor) {
  // The menu opens over row 1 ("srv_2") and over chip c1; the library changes before the choice.
  struct Case {
    const char* why;
    void (*change)(PanelModel&);
    std::optional<size_t> row;  // where srv_2's entries act, none when they are dropped
    bool category_kept;
    void (*before)(PanelModel&) = nullptr;  // the library as the menu opens, when not the fixture
  };
  const Case cases[] = {
      {"nothing changed", [](PanelModel&) {}, 1, true},
      {"a pulled library moved the reply up a row",
       [](PanelModel& m) {
         library::set_panel_model(m, {m.templates[1], m.templates[2], m.templates[0]}, m.sub_cats, m.groups);
       },
       0, true},
      {"a pulled library no longer has the reply",
       [](PanelModel& m) { library::set_panel_model(m, {m.templates[0], m.templates[2]}, m.sub_cats, m.groups); },
       std::nullopt, true},
      {"another reply now shows in the row and the reply is filtered out",
       [](PanelModel& m) {
         m.search_text = "发货";
         library::refilter_templates(m);
       },
       std::nullopt, true},
      {"the category is gone",
       [](PanelModel& m) { library::set_panel_model(m, m.templates, {m.sub_cats[1]}, m.groups); }, 1, false},
      // A data file's reply without an id reads as id "", and nothing keeps ids unique.
      {"replies without ids", [](PanelModel&) {}, 1, true,
       [](PanelModel& m) {
         for (ReplyTemplate& t : m.templates) t.id.clear();
       }},
      {"the reply's id repeated above its row", [](PanelModel&) {}, 1, true,
       [](PanelModel& m) { m.templates[0].id = "srv_2"; }},
      {"the id repeated and a pulled library moved the reply up a row",
       [](PanelModel& m) {
         library::set_panel_model(m, {m.templates[1], m.templates[2], m.templates[0]}, m.sub_cats, m.groups);
       },
       0, true, [](PanelModel& m) { m.templates[0].id = "srv_2"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PanelModel m = three_replies();
    if (c.before) c.before(m);
    const ContextMenu row = context_menu_at(list_page(), 100, 300, m);
    const ContextMenu category = context_menu_at(list_page(), 100, 100, m);
    c.change(m);
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 9u}) {
      const std::optional<PanelAction> a = menu_choice_action(row, id, m);
      ASSERT_EQ(a.has_value(), c.row.has_value()) << id;
      if (a) {
        EXPECT_EQ(a->index(), *c.row) << id;
      }
    }
    EXPECT_TRUE(menu_choice_action(row, 7, m)) << "a new reply needs no row";
    EXPECT_TRUE(menu_choice_action(row, 8, m));
    EXPECT_EQ(menu_choice_action(category, 11, m).has_value(), c.category_kept);
    EXPECT_TRUE(menu_choice_action(category, 10, m));
  }
}

}  // namespace
