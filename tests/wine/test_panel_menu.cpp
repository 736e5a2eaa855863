// The native panel's context menus on its real window: a right click on a row opens the row's
// menu and its "⭐ 收藏" marks that reply; Esc changes nothing and paints nothing; a library that
// arrives while the menu is open and removes or moves the row; the new-reply entry of a
// category chip and of the blank area, and the blank menu over an overlay.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library/cloud_sync.h"
#include "panel/panel_inbox.h"
#include "wine/panel_window_fixture.h"
#include "wine/popup_menu.h"
#include "wine/window_picture.h"

namespace {

using namespace std::chrono_literals;
using chat_lab::wait_until;
using panel::ActionKind;
using testing_support::choose_popup_entry;
using testing_support::popup_menu_entries;

std::atomic<int> g_saves{0};
std::atomic<int> g_paints{0};
WNDPROC g_panel_proc = nullptr;

// Counts the panel's paint messages on their way to its own procedure.
LRESULT CALLBACK counting_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) ++g_paints;
  return CallWindowProcW(g_panel_proc, h, msg, wp, lp);
}

const std::vector<std::string> kBlankMenu = {"＋ 新建话术", "＋ 新建二级分类"};

struct PanelMenu : panel_window_test::PanelWindowTest {
  void adjust(panel::PanelRoutines& r) override {
    r.save_panel_data = [](const panel::PanelModel&) { ++g_saves; };
  }

  // Right-clicks the client point and returns the menu it opened.
  HWND right_click(POINT at) {
    PostMessageW(panel, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    return testing_support::wait_for_popup_menu(GetCurrentProcessId());
  }
  // The menu has gone and the panel has handled what the choice posted.
  void closed() {
    EXPECT_TRUE(wait_until([] { return !testing_support::wait_for_popup_menu(GetCurrentProcessId(), 0); }));
    sync();
  }
  // A library whose replies are `ids` of the fixture's three (srv_1 … srv_3), in that order,
  // posted from a worker's thread; returns once the panel has written it.
  void reload_while_open(const std::vector<std::string>& ids) {
    // Read on the panel's thread, which waits in the menu's loop.
    const library::LibraryLists lists = on_panel([&] {
      library::LibraryLists l;
      for (const std::string& id : ids)
        for (const panel::ReplyTemplate& t : state().model.templates)
          if (t.id == id) l.templates.push_back(t);
      l.sub_cats = state().model.sub_cats;
      l.groups = state().model.groups;
      return l;
    });
    const int before = g_saves.load();
    std::thread([&] {
      panel::post_to_panel({library::PanelMsg::Reload{lists, library::next_pull_number()}, library::session_number()});
    }).join();
    ASSERT_TRUE(wait_until([&] { return g_saves.load() > before; })) << "the library was applied under the menu";
  }
  bool favourite(const std::string& id) {
    return on_panel([&] {
      for (const panel::ReplyTemplate& t : state().model.templates)
        if (t.id == id) return t.fav;
      return false;
    });
  }
};

TEST_F(PanelMenu, ARowsMenuMarksItsReplyAFavourite) {
  const std::optional<POINT> row1 = centre_of(ActionKind::SelectRow, 1);
  ASSERT_TRUE(row1);
  HWND menu = right_click(*row1);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(popup_menu_entries(menu),
            (std::vector<std::string>{"⬆ 上移一位", "⬇ 下移一位", "---", "⭐ 收藏", "✎ 编辑", "📋 复制", "➤ 一键发送", "---",
                                      "＋ 新建话术", "＋ 新建二级分类", "---", "🗑 删除话术"}));
  RECT at{};
  GetWindowRect(menu, &at);
  RECT panel_at = window_rect();
  EXPECT_EQ(at.left, panel_at.left + row1->x) << "the menu opens at the release point";
  EXPECT_EQ(at.top, panel_at.top + row1->y);
  ASSERT_TRUE(choose_popup_entry(menu, "⭐ 收藏"));
  closed();
  EXPECT_TRUE(favourite("srv_2"));
  EXPECT_FALSE(favourite("srv_1"));
  EXPECT_FALSE(favourite("srv_3"));

  // The favourite's menu now offers to take it back.
  menu = right_click(*centre_of(ActionKind::SelectRow, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(popup_menu_entries(menu).at(3), "取消收藏");
  ASSERT_TRUE(choose_popup_entry(menu, "取消收藏"));
  closed();
  EXPECT_FALSE(favourite("srv_2"));
}

TEST_F(PanelMenu, EscClosesTheMenuWithoutAnActionOrAPaint) {
  const std::optional<POINT> row0 = centre_of(ActionKind::SelectRow, 0);
  ASSERT_TRUE(row0);
  on_panel([&] { state().model.selected = 2; });
  g_panel_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc)));
  HWND menu = right_click(*row0);
  ASSERT_NE(menu, nullptr);
  const int saves = g_saves.load();
  sync();
  const int paints = g_paints.load();
  testing_support::press_keys(menu, {VK_ESCAPE});
  closed();
  Sleep(300);
  sync();
  EXPECT_EQ(g_paints.load(), paints) << "a dismissed menu repaints nothing";
  EXPECT_EQ(g_saves.load(), saves);
  EXPECT_FALSE(favourite("srv_1"));
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::None);
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), 2) << "the right click selected nothing";

  // A chosen entry, by contrast, is painted before the panel reads its next message.
  menu = right_click(*row0);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(choose_popup_entry(menu, "⭐ 收藏"));
  closed();
  EXPECT_GT(g_paints.load(), paints);
  SetWindowLongPtrW(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_panel_proc));
}

TEST_F(PanelMenu, ALibraryArrivingUnderTheMenuDoesNotRedirectItsChoice) {
  struct Case {
    const char* why;
    std::vector<std::string> library;
    bool favourite_after;  // srv_2, on whose row the menu opened
  };
  const Case cases[] = {
      {"the reply moved to the first row: the choice follows it", {"srv_2", "srv_1", "srv_3"}, true},
      {"the reply is gone: the choice is dropped", {"srv_1", "srv_3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    rows({{"苹果", "苹果 A 的内容"}, {"苹果二", "苹果 B 的内容"}, {"香蕉", "香蕉 C 的内容"}});
    HWND menu = right_click(*centre_of(ActionKind::SelectRow, 1));
    ASSERT_NE(menu, nullptr);
    reload_while_open(c.library);
    const int saves = g_saves.load();
    ASSERT_TRUE(choose_popup_entry(menu, "⭐ 收藏"));
    closed();
    EXPECT_EQ(favourite("srv_2"), c.favourite_after);
    EXPECT_FALSE(favourite("srv_1")) << "the reply that took the row is untouched";
    EXPECT_FALSE(favourite("srv_3"));
    EXPECT_EQ(g_saves.load(), saves + (c.favourite_after ? 1 : 0));
  }
}

TEST_F(PanelMenu, NewReplyFromAChipOrTheBlankAreaAndTheBlankMenuOverAnOverlay) {
  // The work group's chips: the category chip's menu and the blank area's open the same dialog.
  press(*centre_of([](const panel::PanelAction& a) {
    return a.kind == ActionKind::SelectGroup && a.text() == "group_work";
  }));
  const std::optional<POINT> chip = centre_of([](const panel::PanelAction& a) {
    return a.kind == ActionKind::SelectCategory && a.text() == "c1";
  });
  const std::optional<POINT> all = centre_of([](const panel::PanelAction& a) {
    return a.kind == ActionKind::SelectCategory && a.text().empty();
  });
  ASSERT_TRUE(chip && all);
  RECT client{};
  GetClientRect(panel, &client);
  struct Case {
    const char* where;
    POINT at;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"a category chip", *chip, {"＋ 新建话术", "＋ 新建二级分类", "---", "🗑 删除分类"}},
      {"the chip of all categories", *all, kBlankMenu},
      {"blank space below the rows", POINT{client.right / 2, client.bottom - 70}, kBlankMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    HWND menu = right_click(c.at);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(popup_menu_entries(menu), c.entries);
    ASSERT_TRUE(choose_popup_entry(menu, "＋ 新建话术"));
    closed();
    EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::ScriptEditor);
    EXPECT_FALSE(on_panel([&] { return state().dialog.id; })) << "a new reply";
    EXPECT_EQ(on_panel([&] { return state().form["dlg_sub"]; }), "c1") << "preset from the group shown, not from the chip";
    on_panel([&] { state().dialog = {}; });
    paint();
  }

  // Over the management page a row's place gives the blank menu.
  const std::optional<POINT> row0 = centre_of(ActionKind::SelectRow, 0);
  ASSERT_TRUE(row0);
  on_panel([&] { state().manage_open = true; });
  paint();
  HWND menu = right_click(*row0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(popup_menu_entries(menu), kBlankMenu);
  testing_support::press_keys(menu, {VK_ESCAPE});
  closed();
}

}  // namespace
