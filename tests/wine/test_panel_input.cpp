// The native panel's input on its real window, with posted mouse and key messages and a fake
// chat program: a press on a row's "发送" sends that row once even when double-clicked, the
// title-band drag and what ends it, the wheel under an option list, the cursor by what lies
// under it, the tick's toast expiry while hidden, typing in the search box with Enter, Down and
// Up, the inline edits over fields (both texts kept, the caret at the end, the masked password,
// a text over the typing limit, dark text on white), a press right after the rows changed, and the
// dialogs and option lists: their backdrop and frame take the presses they cover, a category far
// down a long list is picked after the wheel, deletions wait for the answer of a real question
// box, a submit with an edit still open uses what was typed in it, and every dialog opening ready
// for typing in its first text field, Tab going on to the next one and Enter (in a one-line
// field) confirming it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chat/chat_finder_win.h"
#include "common/text.h"
#include "common/white_brush_win.h"
#include "library/cloud_sync.h"
#include "library/panel_model.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_boxes.h"
#include "panel/panel_canvas.h"
#include "panel/panel_inbox.h"
#include "panel/panel_manage_page.h"
#include "panel/panel_options.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_widgets.h"
#include "panel/panel_window_win.h"
#include "wine/chat_lab.h"
#include "wine/panel_window_fixture.h"
#include "wine/dialog_windows.h"
#include "wine/popup_menu.h"
#include "wine/window_picture.h"

namespace {

using namespace std::chrono_literals;
using chat_lab::FakeChat;
using chat_lab::wait_until;

std::atomic<bool> g_box_on_inbox{false};

// The management page's place taken by three text fields, so that presses can open the edits
// over them: a title, a content and the new member's password.
void field_page(panel::Canvas& c, panel::PanelState& s, panel::PanelSize client) {
  int32_t y = panel::px(c, 60);
  panel::draw_text_field(c, s, 0, client.width, panel::px(c, 16), y, "标题", "dlg_title", false, panel::px(c, 32));
  panel::draw_text_field(c, s, 0, client.width, panel::px(c, 16), y, "内容", "dlg_content", true, panel::px(c, 120));
  panel::draw_text_field(c, s, 0, client.width, panel::px(c, 16), y, "密码", "sa_pwd0", false, panel::px(c, 32));
}

struct PanelInput : panel_window_test::PanelWindowTest {
  void adjust(panel::PanelRoutines& r) override {
    r.paint_manage_page = field_page;
    r.save_panel_data = [](const panel::PanelModel&) {
      if (g_box_on_inbox) panel::warn_box("同步失败");
    };
  }
  void TearDown() override {
    g_box_on_inbox = false;
    PanelWindowTest::TearDown();
  }

  std::optional<POINT> field(const char* name) {
    return centre_of([&](const panel::PanelAction& a) {
      return a.kind == panel::ActionKind::EditField && a.text() == name;
    });
  }
  void type(HWND edit, const std::wstring& text) {
    for (wchar_t ch : text) PostMessageW(edit, WM_CHAR, ch, 1);
    sync();
  }
  // An edit hands Enter, Esc, Up and Down on to the panel in a message of its own, posted while
  // the key is handled: the second round waits for that one too.
  void key(HWND to, WPARAM vk) {
    PostMessageW(to, WM_KEYDOWN, vk, 1);
    sync();
    sync();
  }
  HWND single() { return on_panel([] { return panel::panel_window_parts()->edit_single; }); }
  HWND multi() { return on_panel([] { return panel::panel_window_parts()->edit_multi; }); }
};

bool shown(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0; }

TEST_F(PanelInput, APressOnARowsSendSendsThatRowOnceEvenWhenDoubleClicked) {
  FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  const std::optional<POINT> send2 = centre_of(panel::ActionKind::SendReply, 2);
  ASSERT_TRUE(send2) << "row 2's 发送 is drawn";
  press(*send2);
  const chat_lab::Report got = chat->wait_for([](const chat_lab::Report& r) { return r.enters >= 1; });
  EXPECT_EQ(got.enters, 1);
  EXPECT_EQ(got.sent, "香蕉 C 的内容");
  EXPECT_EQ(toast(), "✓ 已发送：香蕉");
  // The toast is on the window: the pill's dark ground above the footer.
  paint();
  HDC dc = GetDC(panel);
  RECT client{};
  GetClientRect(panel, &client);
  const COLORREF pill = GetPixel(dc, client.right / 2, client.bottom - 96 + 4);
  ReleaseDC(panel, dc);
  EXPECT_LT(GetRValue(pill) + GetGValue(pill) + GetBValue(pill), 3 * 128) << "a dark pill, not the white list";
  EXPECT_TRUE(testing_support::save_window_picture(panel, testing_support::artifact_path("panel-input-sent.png")));

  // Two presses of a double click, queued while the first send blocks the panel.
  const std::optional<POINT> send1 = centre_of(panel::ActionKind::SendReply, 1);
  ASSERT_TRUE(send1);
  post_press(*send1);
  post_press(*send1);
  sync();
  Sleep(600);  // a second send would have arrived by now
  const chat_lab::Report after = chat->report();
  EXPECT_EQ(after.enters, 2) << "one more send, not two";
  EXPECT_EQ(after.sent, "苹果 B 的内容");
}

TEST_F(PanelInput, ATitleBandDragMovesByThePointerAndEndsWhenTheCaptureGoes) {
  // The real pointer is parked off the panel first: a window that moves under the pointer gets
  // a move with the real, released buttons, which would end this drag made of posted messages.
  // Only the foreground process's warp reaches the display's pointer.
  SetForegroundWindow(panel);
  SetCursorPos(0, 0);
  sync();
  const RECT start = window_rect();
  PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));
  PostMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(130, 35));
  sync();
  RECT r = window_rect();
  EXPECT_EQ(r.left - start.left, 30);
  EXPECT_EQ(r.top - start.top, 15);
  EXPECT_TRUE(on_panel([&] { return state().dragging; }));
  EXPECT_EQ(GetCapture(), nullptr) << "another thread sees no capture of its own";

  // A box shown mid-drag takes the mouse: the drag is over, later moves move nothing.
  g_box_on_inbox = true;
  std::thread answer([] {
    if (HWND box = testing_support::wait_for_dialog()) SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
  });
  // The drain writes the data file of a library that arrives: the box opens in that write.
  const library::LibraryLists lists =
      on_panel([&] { return library::LibraryLists{state().model.templates, state().model.sub_cats, state().model.groups}; });
  panel::post_to_panel({library::PanelMsg::Reload{lists, library::next_pull_number()}, library::session_number()});
  answer.join();
  sync();
  EXPECT_FALSE(on_panel([&] { return state().dragging; })) << "the box ended the drag";
  const RECT before_move = window_rect();
  PostMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 80));
  sync();
  EXPECT_EQ(window_rect().left, before_move.left);
  EXPECT_EQ(window_rect().top, before_move.top);

  // A move that finds no button held ends a drag as well.
  PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));
  PostMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(150, 40));
  PostMessageW(panel, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(180, 60));
  sync();
  EXPECT_FALSE(on_panel([&] { return state().dragging; }));
  EXPECT_EQ(window_rect().left, before_move.left);
}

TEST_F(PanelInput, TheWheelUnderAnOpenOptionListChangesNothing) {
  rows(std::vector<std::pair<std::string, std::string>>(30, {"行", "内容"}));
  on_panel([&] { state().option_open = true; });
  PostMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(200, 300));
  sync();
  EXPECT_EQ(on_panel([&] { return state().model.list_scroll; }), 0);
  on_panel([&] { state().option_open = false; });
  PostMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(200, 300));
  sync();
  EXPECT_EQ(on_panel([&] { return state().model.list_scroll; }), 48) << "without the list, one step down";
}

TEST_F(PanelInput, TheCursorSaysWhatLiesUnderIt) {
  SetForegroundWindow(panel);
  paint();  // the activation's own paints done before the regions are read
  const std::optional<POINT> search = field("search");
  const std::optional<POINT> chip = centre_of(
      [](const panel::PanelAction& a) { return a.kind == panel::ActionKind::SelectGroup; });
  ASSERT_TRUE(search) << "the search box is drawn";
  ASSERT_TRUE(chip) << "a group chip is drawn";
  RECT client{};
  GetClientRect(panel, &client);
  struct Case {
    const char* name;
    POINT at;
    LPCWSTR cursor;
  };
  const Case cases[] = {
      {"search box", *search, IDC_IBEAM},
      {"chip", *chip, IDC_HAND},
      {"blank list", POINT{client.right / 2, client.bottom - 70}, IDC_ARROW},
  };
  const RECT w = window_rect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HCURSOR want = LoadCursorW(nullptr, c.cursor);
    SetCursorPos(w.left + c.at.x, w.top + c.at.y);
    EXPECT_TRUE(wait_until([&] {
      CURSORINFO info{sizeof info};
      return GetCursorInfo(&info) && info.hCursor == want;
    }, 3s));
  }
}

TEST_F(PanelInput, TheTickRemovesAToastWhileThePanelIsHidden) {
  sync();
  on_panel([&] {
    state().toast_text = "旧的提示";
    state().toast_since = std::chrono::steady_clock::now() - 3s;
  });
  PostMessageW(panel, panel::WM_PANEL_HIDE, 0, 0);
  ASSERT_TRUE(wait_until([] { return !panel::PANEL_VISIBLE.load(); }));
  EXPECT_TRUE(wait_until([&] {
    sync();
    return !on_panel([&] { return state().toast_text; });
  }, 2s));
  panel::show_native_panel(false);
  sync();
}

TEST_F(PanelInput, TypingInTheSearchBoxFiltersAndEnterPastesTheMatches) {
  FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  const std::optional<POINT> search = field("search");
  ASSERT_TRUE(search);
  press(*search);
  ASSERT_TRUE(shown(single())) << "the edit lies over the search box";
  on_panel([&] { state().model.selected = 2; });
  type(single(), L"苹果");
  EXPECT_EQ(on_panel([&] { return state().model.search_text; }), "苹果");
  EXPECT_EQ(on_panel([&] { return state().model.visible.size(); }), 2u);
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), -1);

  key(single(), VK_RETURN);
  chat_lab::Report got = chat->wait_for([](const chat_lab::Report& r) { return !r.text.empty(); });
  EXPECT_EQ(got.text, "苹果 A 的内容") << "the first match";
  EXPECT_EQ(got.enters, 0) << "pasted, not sent";
  EXPECT_EQ(toast(), "✓ 已粘贴到微信：苹果");

  key(single(), VK_DOWN);
  key(single(), VK_DOWN);
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), 1);
  key(single(), VK_RETURN);
  got = chat->wait_for([](const chat_lab::Report& r) { return r.text.size() > std::string("苹果 A 的内容").size(); });
  EXPECT_EQ(got.text, "苹果 A 的内容苹果 B 的内容") << "then the second";
  EXPECT_EQ(on_panel([&] { return state().form["search"]; }), "苹果") << "the typed text stays";
}

TEST_F(PanelInput, EditsOverFieldsKeepEveryTextAndMaskThePassword) {
  sync();
  on_panel([&] {
    state().manage_open = true;
    state().form["dlg_content"] = "";
  });
  paint();
  const std::optional<POINT> title = field("dlg_title"), content = field("dlg_content"), password = field("sa_pwd0");
  ASSERT_TRUE(title && content && password);

  press(*title);
  type(single(), L"标题");
  press(*content);
  EXPECT_TRUE(shown(multi()));
  EXPECT_FALSE(shown(single()));
  type(multi(), L"第一行\r第二行");  // Enter in the multi-line edit comes as a CR character
  press(*title);
  EXPECT_EQ(on_panel([&] { return state().form["dlg_title"]; }), "标题");
  EXPECT_EQ(on_panel([&] { return state().form["dlg_content"]; }), "第一行\n第二行");
  EXPECT_EQ(panel::edit_text(single()), "标题");
  DWORD from = 0, to = 0;
  SendMessageW(single(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 2u) << "the caret after the last character";
  EXPECT_EQ(to, 2u) << "nothing selected";
  EXPECT_EQ(SendMessageW(single(), EM_GETPASSWORDCHAR, 0, 0), 0);

  press(*password);
  EXPECT_EQ(SendMessageW(single(), EM_GETPASSWORDCHAR, 0, 0), static_cast<LRESULT>(u'●'));
  type(single(), L"s3cret");
  EXPECT_EQ(on_panel([&] { return state().form["sa_pwd0"]; }), "s3cret");
  EXPECT_TRUE(testing_support::save_window_picture(panel, testing_support::artifact_path("panel-input-password.png")));
  press(*title);
  EXPECT_EQ(SendMessageW(single(), EM_GETPASSWORDCHAR, 0, 0), 0) << "the next field is shown plainly";

  // Esc, a press on blank space and the hide all keep what was typed.
  type(single(), L"一");
  key(single(), VK_ESCAPE);
  EXPECT_EQ(on_panel([&] { return state().form["dlg_title"]; }), "标题一");
  EXPECT_FALSE(shown(single()));
  on_panel([&] { state().manage_open = true; });
  paint();
  press(*title);
  type(single(), L"二");
  press(POINT{100, 20});
  EXPECT_EQ(on_panel([&] { return state().form["dlg_title"]; }), "标题一二");
  EXPECT_FALSE(on_panel([&] { return state().focused_field; }));
  press(*title);
  type(single(), L"三");
  PostMessageW(panel, panel::WM_PANEL_HIDE, 0, 0);
  sync();
  EXPECT_EQ(on_panel([&] { return state().form["dlg_title"]; }), "标题一二三");
  panel::show_native_panel(false);
  sync();
}

TEST_F(PanelInput, BothEditsDrawDarkTextOnTheProcessWhiteBrush) {
  ASSERT_NE(vel::white_brush(), nullptr);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(dc, nullptr);
  for (HWND edit : {single(), multi()}) {
    SetTextColor(dc, RGB(0xFF, 0, 0));
    SetBkColor(dc, RGB(0, 0, 0));
    const LRESULT brush = SendMessageW(panel, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(vel::white_brush()));
    EXPECT_EQ(GetTextColor(dc), RGB(0x1F, 0x22, 0x29));
    EXPECT_EQ(GetBkColor(dc), RGB(0xFF, 0xFF, 0xFF));
  }
  DeleteDC(dc);
}

TEST_F(PanelInput, InTheMultiLineEditEnterBreaksTheLineAndUpAndDownMoveTheList) {
  FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  sync();
  on_panel([&] {
    state().manage_open = true;
    state().form["dlg_content"] = "甲";
  });
  paint();
  const std::optional<POINT> content = field("dlg_content");
  ASSERT_TRUE(content);
  press(*content);
  key(multi(), VK_RETURN);
  type(multi(), L"乙");
  EXPECT_EQ(on_panel([&] { return state().form["dlg_content"]; }), "甲\n乙") << "the key reached the edit as a line break";
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), -1);
  key(multi(), VK_UP);
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), 0) << "Up moves the list under the page";
  key(multi(), VK_DOWN);
  EXPECT_EQ(on_panel([&] { return state().model.selected; }), 1);
  DWORD from = 0, to = 0;
  SendMessageW(multi(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 4u) << "the caret stayed at the end of the second line";
  Sleep(300);
  EXPECT_EQ(chat->report().text, "") << "Enter pasted nothing while the page is open";
}

TEST_F(PanelInput, AReplyLongerThanTheTypingLimitComesBackWhole) {
  std::string text;
  for (int line = 0; line < 600; ++line) text += "第" + std::to_string(line) + "行的内容，足够长的一行文字\n";
  ASSERT_GT(vel::utf8_to_utf16(text).size(), 8000u);
  sync();
  on_panel([&] {
    state().manage_open = true;
    state().form["dlg_content"] = text;
  });
  paint();
  const std::optional<POINT> content = field("dlg_content");
  ASSERT_TRUE(content);
  press(*content);
  const LRESULT units = SendMessageW(multi(), WM_GETTEXTLENGTH, 0, 0);
  EXPECT_GT(units, 8000);
  EXPECT_EQ(SendMessageW(multi(), EM_GETLINECOUNT, 0, 0), 601) << "one line per LF, as the reply has them";
  press(POINT{100, 20});
  EXPECT_EQ(on_panel([&] { return state().form["dlg_content"]; }), text) << "committed whole, with LF breaks";
}

TEST_F(PanelInput, APressRightAfterTheRowsChangedHitsTheNewRows) {
  FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  // Where row 0's 发送 lies once the work group shows its category chips.
  const std::optional<POINT> work = centre_of([](const panel::PanelAction& a) {
    return a.kind == panel::ActionKind::SelectGroup && a.text() == "group_work";
  });
  ASSERT_TRUE(work);
  const std::optional<POINT> old_send = centre_of(panel::ActionKind::SendReply, 0);
  press(*work);
  const std::optional<POINT> new_send = centre_of(panel::ActionKind::SendReply, 0);
  ASSERT_TRUE(old_send && new_send);
  ASSERT_NE(old_send->y, new_send->y) << "the chip row moves the rows down";

  // Back to all, then the group chip and the press on the new place, queued together.
  press(*centre_of([](const panel::PanelAction& a) {
    return a.kind == panel::ActionKind::SelectGroup && a.text() == "all";
  }));
  ASSERT_EQ(centre_of(panel::ActionKind::SendReply, 0)->y, old_send->y);
  post_press(*work);
  post_press(*new_send);
  sync();
  const chat_lab::Report got = chat->wait_for([](const chat_lab::Report& r) { return r.enters >= 1; });
  EXPECT_EQ(got.enters, 1);
  EXPECT_EQ(got.sent, "苹果 A 的内容");
}

// What the dialogs' and deletions' routines were asked to do on the server.
std::mutex g_server_lock;
std::vector<std::string> g_server_calls;
std::vector<std::string> server_calls() {
  std::lock_guard g(g_server_lock);
  return g_server_calls;
}
void note_server_call(std::string call) {
  std::lock_guard g(g_server_lock);
  g_server_calls.push_back(std::move(call));
}

// The panel with the real management page and recording server routines.
struct PanelDialogs : PanelInput {
  void adjust(panel::PanelRoutines& r) override {
    {
      std::lock_guard g(g_server_lock);
      g_server_calls.clear();
    }
    r.paint_manage_page = panel::draw_manage_page;
    r.delete_category_on_server = [](int64_t id) { note_server_call("delete_category(" + std::to_string(id) + ")"); };
    r.delete_team_member = [](int64_t id) { note_server_call("delete_member(" + std::to_string(id) + ")"); };
    r.resync_later = [] { note_server_call("resync"); };
    r.create_team_member = [](std::string name, std::string password) {
      note_server_call("create_member(" + name + ", " + password + ")");
    };
    r.save_panel_data = [](const panel::PanelModel&) {};
  }

  // Categories c0 to c{n-1} of the work group, each with a server id, and a script in c0.
  void categories(size_t n) {
    sync();
    on_panel([&] {
      panel::PanelState& s = state();
      s.model.sub_cats.clear();
      for (size_t i = 0; i < n; ++i)
        s.model.sub_cats.push_back({"c" + std::to_string(i), "group_work", "分类" + std::to_string(i),
                                    static_cast<int64_t>(100 + i)});
      library::refilter_templates(s.model);
    });
    paint();
  }
  // A new reply's dialog with its category select pressed: whether the list opened.
  bool open_category_list() {
    sync();
    on_panel([&] {
      state().dialog = panel::PanelDialog{panel::DialogKind::ScriptEditor, std::nullopt};
      state().form["dlg_title"] = "";
      state().form["dlg_content"] = "";
      state().form["dlg_sub"] = "";
    });
    paint();
    const std::optional<POINT> select = centre_of([](const panel::PanelAction& a) {
      return a.kind == panel::ActionKind::OpenOptions && a.text() == "dlg_sub";
    });
    if (!select) return false;
    press(*select);
    paint();
    return on_panel([&] { return state().option_open; });
  }
  std::optional<panel::HitRegion> region(const std::function<bool(const panel::PanelAction&)>& match) {
    sync();
    return on_panel([&]() -> std::optional<panel::HitRegion> {
      for (size_t i = panel::HIT_REGIONS.size(); i-- > 0;)
        if (match(panel::HIT_REGIONS[i].action)) return panel::HIT_REGIONS[i];
      return std::nullopt;
    });
  }
  std::optional<POINT> option_row(const std::string& value) {
    return centre_of([&](const panel::PanelAction& a) {
      return a.kind == panel::ActionKind::PickOption && a.text() == value;
    });
  }
  // A press that asks a question, answered with `button` by a watcher: the question's text, empty
  // when no box showed.
  std::wstring press_and_answer(POINT at, int button) {
    testing_support::BoxAnswerer answer(button);
    press(at);
    answer.join();
    sync();
    return answer.found ? answer.text : std::wstring();
  }
  void wheel_down() {
    PostMessageW(panel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(200, 300));
  }
};

TEST_F(PanelDialogs, TheBackdropTakesThePressesOverTheTitleBarAndTheRows) {
  FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  categories(1);
  const std::optional<POINT> hide = centre_of(
      [](const panel::PanelAction& a) { return a.kind == panel::ActionKind::HidePanel; });
  const std::optional<POINT> send = centre_of(panel::ActionKind::SendReply, 0);
  ASSERT_TRUE(hide && send);
  sync();
  on_panel([&] { state().dialog = panel::PanelDialog{panel::DialogKind::CategoryEditor, std::nullopt}; });
  paint();
  EXPECT_TRUE(testing_support::save_window_picture(panel, testing_support::artifact_path("panel-input-dialog.png")));
  press(*hide);
  press(*send);
  Sleep(600);  // a send would have reached the chat by now
  EXPECT_TRUE(panel::PANEL_VISIBLE.load()) << "× under the backdrop did not hide the panel";
  EXPECT_TRUE(shown(panel));
  EXPECT_EQ(chat->report().enters, 0) << "发送 under the backdrop sent nothing";
  EXPECT_EQ(toast(), "(none)");
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::CategoryEditor);

  const std::optional<POINT> cancel = centre_of(
      [](const panel::PanelAction& a) { return a.kind == panel::ActionKind::CancelDialog; });
  ASSERT_TRUE(cancel);
  press(*cancel);
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::None);
}

TEST_F(PanelDialogs, APressOnTheOptionFramesMarginReachesNothingBeneath) {
  categories(1);
  ASSERT_TRUE(open_category_list());
  // The frame is the block recorded just before the rows; find a point of its margin over a
  // control of the dialog.
  const panel::HitRegions regions = painted_regions();
  size_t frame_at = regions.size();
  for (size_t i = 0; i + 1 < regions.size(); ++i)
    if (panel::is_block(regions[i].action) && regions[i + 1].action.kind == panel::ActionKind::PickOption) frame_at = i;
  ASSERT_LT(frame_at, regions.size());
  const panel::PanelRect frame = regions[frame_at].rect;
  const auto split = regions.begin() + static_cast<std::ptrdiff_t>(frame_at);
  const panel::HitRegions beneath(regions.begin(), split), rows(split + 1, regions.end());
  std::optional<POINT> margin;
  std::optional<panel::ActionKind> covered;
  for (int32_t y = frame.top; y < frame.bottom && !margin; ++y) {
    const int32_t x = frame.right - 2;  // the right margin, over the dialog's buttons
    const auto hit = panel::hit_test(beneath, x, y);
    if (!hit || panel::is_block(beneath[*hit].action) || panel::hit_test(rows, x, y)) continue;
    margin = POINT{x, y};
    covered = beneath[*hit].action.kind;
  }
  ASSERT_TRUE(margin) << "a control of the dialog lies under the frame's margin";
  EXPECT_EQ(covered, panel::ActionKind::SubmitDialog);
  press(*margin);
  EXPECT_TRUE(on_panel([&] { return state().option_open; }));
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::ScriptEditor);
  EXPECT_EQ(toast(), "(none)") << "the submit beneath was not pressed";
  EXPECT_TRUE(testing_support::save_window_picture(panel, testing_support::artifact_path("panel-input-options.png")));
}

TEST_F(PanelDialogs, ACategoryFarDownALongListIsPickedAfterTheWheel) {
  categories(40);
  ASSERT_TRUE(open_category_list());
  bool last_shown = false;
  for (const panel::HitRegion& r : painted_regions())
    last_shown |= r.action.kind == panel::ActionKind::PickOption && r.action.text() == "c39";
  EXPECT_FALSE(last_shown) << "the last category starts below the window's bottom";
  for (int i = 0; i < 20; ++i) wheel_down();
  sync();
  EXPECT_EQ(on_panel([&] { return state().model.list_scroll; }), 0) << "the wheel moved the list's rows only";
  const std::optional<POINT> last = option_row("c39");
  ASSERT_TRUE(last) << "the last category scrolled into view";
  RECT client{};
  GetClientRect(panel, &client);
  EXPECT_LT(last->y, client.bottom);
  press(*last);
  EXPECT_FALSE(on_panel([&] { return state().option_open; }));
  EXPECT_EQ(on_panel([&] { return state().form["dlg_sub"]; }), "c39");
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::ScriptEditor) << "the pick leaves the dialog open";
}

TEST_F(PanelDialogs, DeletionsWaitForTheAnswerOfTheQuestionBox) {
  categories(2);
  sync();
  on_panel([&] {
    state().account = panel::AccountInfo{"13800138000", "店长", "owner", true};
    state().sub_accounts = {{5, "1002", "小王", "active"}};
    state().manage_open = true;
    for (panel::ReplyTemplate& t : state().model.templates) t.subCat = "c0";
  });
  paint();
  auto mark = [&](const std::string& payload) {
    return centre_of([&](const panel::PanelAction& a) {
      return a.kind == panel::ActionKind::DeleteManagedItem && a.text() == payload;
    });
  };
  const std::optional<POINT> category = mark("c0"), member = mark("acc:5");
  ASSERT_TRUE(category && member);
  const size_t scripts = on_panel([&] { return state().model.templates.size(); });
  EXPECT_EQ(press_and_answer(*category, IDNO), L"确定删除分类「分类0」及其中 3 条话术？\n\n此操作不可撤销。");
  EXPECT_EQ(on_panel([&] { return state().model.sub_cats.size(); }), 2u) << "No changes nothing";
  EXPECT_EQ(on_panel([&] { return state().model.templates.size(); }), scripts);
  EXPECT_TRUE(server_calls().empty());
  EXPECT_FALSE(press_and_answer(*category, IDYES).empty());
  EXPECT_EQ(on_panel([&] { return state().model.sub_cats.size(); }), 1u);
  EXPECT_EQ(on_panel([&] { return state().model.templates.size(); }), 0u) << "its scripts went with it";
  EXPECT_EQ(server_calls(), std::vector<std::string>{"delete_category(100)"});

  paint();
  const std::optional<POINT> member_now = mark("acc:5");
  ASSERT_TRUE(member_now);
  EXPECT_EQ(press_and_answer(*member_now, IDYES), L"确定删除该子账号？\n\n（不退款，工号不回收）");
  EXPECT_EQ(server_calls(), (std::vector<std::string>{"delete_category(100)", "delete_member(5)"}));
  EXPECT_EQ(on_panel([&] { return state().sub_accounts.size(); }), 1u) << "shown until the next account refresh";
  on_panel([&] {
    state().account.reset();
    state().sub_accounts.clear();
  });
}

TEST_F(PanelDialogs, ASubmitWithAnEditStillOpenUsesTheTypedTexts) {
  sync();
  on_panel([&] {
    state().account = panel::AccountInfo{"13800138000", "店长", "owner", true};
    state().sub_accounts.clear();
    state().manage_open = true;
  });
  paint();
  const std::optional<POINT> add = centre_of(
      [](const panel::PanelAction& a) { return a.kind == panel::ActionKind::AddSubAccount; });
  ASSERT_TRUE(add) << "the owner's page offers a new member";
  press(*add);
  ASSERT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::NewSubAccount);
  const std::optional<POINT> name = field("sa_name0"), password = field("sa_pwd0");
  const std::optional<POINT> create = centre_of(
      [](const panel::PanelAction& a) { return a.kind == panel::ActionKind::SubmitDialog; });
  ASSERT_TRUE(name && password && create);

  press(*name);
  type(single(), L"小李");
  press(*password);
  type(single(), L"abc");
  // The last characters reach the edit but not the form, as if their change notes were still to
  // come: only a commit before the submit reads them brings them in.
  on_panel([&] { state().suppress_edit_change = true; });
  type(single(), L"123");
  on_panel([&] { state().suppress_edit_change = false; });
  ASSERT_EQ(on_panel([&] { return state().form["sa_pwd0"]; }), "abc");
  ASSERT_TRUE(shown(single())) << "the password's edit is still open";
  press(*create);
  EXPECT_EQ(server_calls(), std::vector<std::string>{"create_member(小李, abc123)"});
  EXPECT_EQ(on_panel([&] { return state().form["sa_name0"]; }), "小李");
  EXPECT_EQ(on_panel([&] { return state().form["sa_pwd0"]; }), "abc123");
  EXPECT_EQ(on_panel([&] { return state().dialog.kind; }), panel::DialogKind::None);
  EXPECT_FALSE(shown(single()));
  EXPECT_FALSE(shown(multi()));
  EXPECT_FALSE(on_panel([&] { return state().focused_field; }));
  on_panel([&] { state().account.reset(); });
}

// The dialogs with the routines that save a reply and create a category recorded as well.
struct PanelDialogKeys : PanelDialogs {
  void adjust(panel::PanelRoutines& r) override {
    PanelDialogs::adjust(r);
    r.create_category_on_server = [](std::string name, std::string group) {
      note_server_call("create_category(" + name + ", " + group + ")");
    };
    r.save_reply_on_server = [](std::string, std::optional<int64_t> cloud, std::string title, std::string content,
                                int64_t category) {
      note_server_call("save_reply(" + (cloud ? std::to_string(*cloud) : std::string("new")) + ", " + title + ", " +
                       content + ", " + std::to_string(category) + ")");
    };
  }
  // The window that has the keyboard focus on the panel's thread.
  HWND keys_go_to() {
    sync();
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &info);
    return info.hwndFocus;
  }
  void press_on(panel::ActionKind kind) {
    const std::optional<POINT> at = centre_of([&](const panel::PanelAction& a) { return a.kind == kind; });
    ASSERT_TRUE(at) << "drawn: " << static_cast<int>(kind);
    press(*at);
  }
  void open_manage_page() {
    sync();
    on_panel([&] { state().manage_open = true; });
    paint();
  }
  panel::DialogKind dialog_kind() {
    sync();
    return on_panel([&] { return state().dialog.kind; });
  }
};

TEST_F(PanelDialogKeys, EveryDialogOpensReadyForTypingTabGoesOnAndEnterInAOneLineFieldConfirms) {
  using K = panel::ActionKind;
  categories(1);
  sync();
  on_panel([&] {
    panel::PanelState& s = state();
    s.model.group_key = "group_work";
    s.model.templates[0].subCat = "c0";
    library::refilter_templates(s.model);
    s.account = panel::AccountInfo{"13800138000", "店长", "owner", true};
    s.sub_accounts.clear();
  });
  paint();
  struct Case {
    const char* name;
    std::function<void()> open;  // as the user opens it
    panel::DialogKind kind;
    const char* first;           // the field the typing goes to
    std::wstring typed;
    std::function<void()> more;  // what else is typed before Enter
    std::string sent;            // what Enter sent to the server
  };
  const Case cases[] = {
      {"新建二级分类 from the category row's ＋", [&] { press_on(K::NewCategoryHere); }, panel::DialogKind::CategoryEditor,
       "dlg_name", L"新分类", {}, "create_category(新分类, group_work)"},
      {"编辑话术 from the row's menu",
       [&] {
         PostMessageW(panel, WM_RBUTTONUP, 0, MAKELPARAM(centre_of(K::SelectRow, 0)->x, centre_of(K::SelectRow, 0)->y));
         HWND menu = testing_support::wait_for_popup_menu(GetCurrentProcessId());
         ASSERT_NE(menu, nullptr);
         ASSERT_TRUE(testing_support::choose_popup_entry(menu, "✎ 编辑"));
         ASSERT_TRUE(wait_until([] { return !testing_support::wait_for_popup_menu(GetCurrentProcessId(), 0); }));
       },
       panel::DialogKind::ScriptEditor, "dlg_title", L"改", {}, "save_reply(1, 苹果改, 苹果 A 的内容, 100)"},
      {"新建话术 from the management page: Tab to the content, where Enter is a line break, Tab round to the title",
       [&] {
         open_manage_page();
         press_on(K::NewScript);
       },
       panel::DialogKind::ScriptEditor, "dlg_title", L"新话术",
       [&] {
         key(single(), VK_TAB);
         EXPECT_EQ(on_panel([&] { return state().focused_field; }), std::optional<std::string>("dlg_content"));
         EXPECT_EQ(keys_go_to(), multi());
         type(multi(), L"第一行");
         key(multi(), VK_RETURN);
         type(multi(), L"第二行");
         EXPECT_EQ(dialog_kind(), panel::DialogKind::ScriptEditor) << "still open";
         EXPECT_EQ(on_panel([&] { return state().form["dlg_content"]; }), "第一行\n第二行");
         key(multi(), VK_TAB);
         EXPECT_EQ(keys_go_to(), single());
       },
       "save_reply(new, 新话术, 第一行\n第二行, 100)"},
      {"新建子账号: Tab to the password, Enter there",
       [&] {
         open_manage_page();
         press_on(K::AddSubAccount);
       },
       panel::DialogKind::NewSubAccount, "sa_name0", L"小李",
       [&] {
         key(single(), VK_TAB);
         EXPECT_EQ(on_panel([&] { return state().focused_field; }), std::optional<std::string>("sa_pwd0"));
         EXPECT_EQ(keys_go_to(), single());
         type(single(), L"abc123");
       },
       "create_member(小李, abc123)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard g(g_server_lock);
      g_server_calls.clear();
    }
    c.open();
    paint();
    ASSERT_EQ(dialog_kind(), c.kind);
    ASSERT_EQ(on_panel([&] { return state().focused_field; }), std::optional<std::string>(c.first))
        << "the first text field is being edited";
    EXPECT_TRUE(shown(single()));
    EXPECT_EQ(keys_go_to(), single()) << "its edit has the keys";
    type(single(), c.typed);
    if (c.more) c.more();
    EXPECT_TRUE(server_calls().empty()) << "nothing sent before Enter";
    key(single(), VK_RETURN);
    EXPECT_EQ(server_calls(), std::vector<std::string>{c.sent});
    EXPECT_EQ(dialog_kind(), panel::DialogKind::None) << "confirmed and closed";
    EXPECT_FALSE(shown(single()));
    EXPECT_NE(keys_go_to(), single());
    sync();
    on_panel([&] { state().manage_open = false; });
    paint();
  }
  EXPECT_TRUE(testing_support::save_window_picture(panel, testing_support::artifact_path("panel-input-dialog-typed.png")));

  // Enter with a field of the dialog failing its check: the toast, and the dialog stays with the
  // keys in its field; Esc still closes it.
  {
    std::lock_guard g(g_server_lock);
    g_server_calls.clear();
  }
  press_on(K::NewCategoryHere);
  paint();
  ASSERT_EQ(keys_go_to(), single());
  key(single(), VK_RETURN);
  EXPECT_EQ(toast(), "请填写分类名称");
  EXPECT_EQ(dialog_kind(), panel::DialogKind::CategoryEditor);
  EXPECT_EQ(keys_go_to(), single());
  key(single(), VK_ESCAPE);
  EXPECT_EQ(dialog_kind(), panel::DialogKind::None);
  EXPECT_TRUE(server_calls().empty()) << "neither the refused Enter nor Esc sent anything";
  on_panel([&] { state().account.reset(); });
}

}  // namespace
