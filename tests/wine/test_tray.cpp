// The tray on real Win32: clicks and menu choices arrive through the tray window's callback
// message and its popup menu, and do what the tray's rules say to the flags, the ball and the
// main UI's routines; a page's call waits while the menu is open; a re-created taskbar gets the
// icon back; and the real program takes its icon out of the notification area on either way out.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "app/states.h"
#include "app/tray.h"
#include "ball/ball_win.h"
#include "session/auth_state.h"
#include "shell/app_internal_win.h"
#include "wine/capture.h"
#include "wine/page_channel.h"
#include "wine/program_fixture.h"
#include "wine/shell_fixture.h"
#include "wine/tray_menu.h"
#include "docking/panel_flags.h"

namespace {

using namespace testing_support;

std::mutex g_lock;
std::vector<std::string> g_calls;
void record(std::string call) {
  std::lock_guard guard(g_lock);
  g_calls.push_back(std::move(call));
}
std::vector<std::string> take_calls() {
  std::lock_guard guard(g_lock);
  return std::exchange(g_calls, {});
}

app::TrayRoutines recording_routines() {
  app::TrayRoutines r;
  r.show_main_ui = [](shell::App&, bool focus) { record(focus ? "show_main_ui focus" : "show_main_ui"); };
  r.show_login_window = [](shell::App&) { record("show_login_window"); };
  r.enter_logged_out_ui = [](shell::App&) { record("enter_logged_out_ui"); };
  r.clear_chat_hidden_noted = [] { record("clear_chat_hidden_noted"); };
  r.exit = [](shell::App&, int code) { record("exit " + std::to_string(code)); };
  return r;
}

shell::Builder program_states() {
  shell::Builder b;
  app::register_shared_states(b.states);
  return b;
}

// A shell loop with the tray built on it (once per process: the tray lives until the process
// ends), and a stand-in ball window on the test thread that collects what is posted to it.
struct TrayFixture : ::testing::Test {
  static inline LoopThread* shared = nullptr;
  static inline HWND tray = nullptr;
  shell::App* app = nullptr;
  HWND ball = nullptr;

  void SetUp() override {
    if (!shared) {
      shared = new LoopThread(program_states());  // never stopped: the tray needs its loop
      ASSERT_NE(shared->app, nullptr);
      std::optional<std::string> error;
      ASSERT_TRUE(shell::run_on_loop(*shared->app, [&] { error = app::build_tray(*shared->app, recording_routines()); }));
      ASSERT_EQ(error, std::nullopt);
      const auto trays = windows_of_class(shell::kTrayWindowClass, GetCurrentProcessId());
      ASSERT_EQ(trays.size(), 1u);
      tray = trays.front();
    }
    app = shared->app;
    ASSERT_NE(tray, nullptr);
    ball = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(ball, nullptr);
    ball::BALL_HWND.store(ball);
    take_calls();
  }
  void TearDown() override {
    ball::BALL_HWND.store(nullptr);
    if (ball) DestroyWindow(ball);
  }
  std::atomic<bool>& manual() { return shell::state<docking::ManualShowState>(*app).value; }
  std::atomic<bool>& collapsed() { return shell::state<docking::BallState>(*app).value; }
  void set_token(bool on) {
    shell::state<session::AuthState>(*app).set_token(on ? std::optional<std::string>("tok") : std::nullopt);
  }
  // Messages posted to the stand-in ball since the last call.
  std::vector<UINT> ball_messages() {
    std::vector<UINT> got;
    MSG msg;
    while (PeekMessageW(&msg, ball, 0, 0, PM_REMOVE)) got.push_back(msg.message);
    return got;
  }
};

std::vector<std::string> lines_after(const std::string& text, size_t from) {
  std::vector<std::string> lines;
  size_t at = from;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

const char kShowLine[] = "[tray] 唤出主界面（托盘点击 · 已登录分支）";

TEST_F(TrayFixture, IconClicksFollowTheRules) {
  struct Case {
    const char* name;
    UINT mouse;
    bool token;
    bool ball_exists;
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    bool shown;  // ManualShowState set, BallState cleared
    bool ball_hidden;
  };
  const Case cases[] = {
      {"left release, logged in", WM_LBUTTONUP, true, true, {"[tray] Click Left Up", kShowLine}, {"show_main_ui focus"}, true, true},
      {"left release, no ball yet", WM_LBUTTONUP, true, false, {"[tray] Click Left Up", kShowLine}, {"show_main_ui focus"}, true, false},
      {"left release, logged out", WM_LBUTTONUP, false, true, {"[tray] Click Left Up"}, {"show_login_window"}, false, false},
      {"left double click, logged in", WM_LBUTTONDBLCLK, true, true, {"[tray] DoubleClick Left", kShowLine}, {"show_main_ui focus"}, true, true},
      {"left press", WM_LBUTTONDOWN, true, true, {"[tray] Click Left Down"}, {}, false, false},
      {"middle release", WM_MBUTTONUP, true, true, {"[tray] Click Middle Up"}, {}, false, false},
      {"right double click", WM_RBUTTONDBLCLK, true, true, {"[tray] DoubleClick Right"}, {}, false, false},
      {"pointer move", WM_MOUSEMOVE, true, true, {}, {}, false, false},
  };
  StderrCapture err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manual().store(false);
    collapsed().store(true);
    set_token(c.token);
    ball::BALL_HWND.store(c.ball_exists ? ball : nullptr);
    const size_t before = err.text().size();
    SendMessageW(tray, shell::kTrayCallbackMessage, 1, c.mouse);
    EXPECT_EQ(lines_after(err.text(), before), c.lines);
    EXPECT_EQ(take_calls(), c.calls);
    EXPECT_EQ(manual().load(), c.shown);
    EXPECT_EQ(collapsed().load(), !c.shown);
    EXPECT_EQ(ball_messages(), c.ball_hidden ? std::vector<UINT>{ball::WM_BALL_HIDE} : std::vector<UINT>{});
    EXPECT_TRUE(windows_of_class(L"#32768", GetCurrentProcessId()).empty() ||
                !IsWindowVisible(windows_of_class(L"#32768", GetCurrentProcessId()).front()))
        << "the left button never opens the menu";
  }
}

TEST_F(TrayFixture, MenuItemsByTheRightButton) {
  struct Case {
    const char* name;
    std::initializer_list<WORD> keys;
    bool token;
    std::vector<std::string> calls;
    bool shown;
    bool ball_hidden;
  };
  const Case cases[] = {
      {"open main window, logged in", {VK_DOWN, VK_RETURN}, true, {"clear_chat_hidden_noted", "show_main_ui focus"}, true, true},
      {"open main window, logged out", {VK_DOWN, VK_RETURN}, false, {"show_login_window"}, false, false},
      {"log in or switch, logged in", {VK_DOWN, VK_DOWN, VK_RETURN}, true, {"enter_logged_out_ui"}, false, false},
      {"quit", {VK_UP, VK_RETURN}, true, {"exit 0"}, false, false},
      {"menu closed without a choice", {VK_ESCAPE}, true, {}, false, false},
  };
  StderrCapture err;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manual().store(false);
    collapsed().store(true);
    set_token(c.token);
    const size_t before = err.text().size();
    HWND menu = open_tray_menu(tray);
    ASSERT_NE(menu, nullptr);

    auto* items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(GetMenuItemCount(items), 4);
    const wchar_t* texts[] = {L"打开主窗口", L"登录 / 切换账号", nullptr, L"退出"};
    for (int i = 0; i < 4; ++i) {
      MENUITEMINFOW info{sizeof(info)};
      wchar_t text[64] = {};
      info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
      info.dwTypeData = text;
      info.cch = 64;
      ASSERT_TRUE(GetMenuItemInfoW(items, i, TRUE, &info));
      if (!texts[i]) {
        EXPECT_TRUE(info.fType & MFT_SEPARATOR);
      } else {
        EXPECT_STREQ(text, texts[i]);
        EXPECT_FALSE(info.fState & (MFS_DISABLED | MFS_GRAYED));
      }
    }

    press_keys(menu, c.keys);
    ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(menu); }));
    shell::run_on_loop(*app, [] {});  // the choice is handled on the loop before this returns
    EXPECT_EQ(lines_after(err.text(), before), std::vector<std::string>{"[tray] Click Right Up"});
    EXPECT_EQ(take_calls(), c.calls);
    EXPECT_EQ(manual().load(), c.shown);
    EXPECT_EQ(collapsed().load(), !c.shown);
    EXPECT_EQ(ball_messages(), c.ball_hidden ? std::vector<UINT>{ball::WM_BALL_HIDE} : std::vector<UINT>{});
  }
}

TEST_F(TrayFixture, PageCallsWaitWhileTheMenuIsOpen) {
  const auto page = page_address(app->pages.open_window("float", "float.html"));
  HWND menu = open_tray_menu(tray);
  ASSERT_NE(menu, nullptr);
  auto calling = std::async(std::launch::async, [&] {
    auto r = invoke_page(page, {{"cmd", "get_auth"}});
    return std::pair<bool, bool>{bool(r), IsWindowVisible(menu) != FALSE};
  });
  EXPECT_EQ(calling.wait_for(std::chrono::milliseconds(1500)), std::future_status::timeout)
      << "the menu's own loop does not serve the page";
  press_keys(menu, {VK_ESCAPE});
  ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(menu); }));
  const auto [answered, menu_open_then] = calling.get();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(menu_open_then) << "answered after the menu closed";
  EXPECT_EQ(take_calls(), std::vector<std::string>{});
}

TEST_F(TrayFixture, ANewTaskbarGetsTheIconBack) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = tray;
  nid.uID = 1;
  // The taskbar forgets every icon when it is re-created.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  ASSERT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid)) << "the icon is gone";
  SendMessageW(tray, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid)) << "the icon was added again";
  // An announcement while the icon is still shown keeps exactly one.
  SendMessageW(tray, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  SendMessageW(tray, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
}

// Whether the notification area still holds the icon of that window and number: changing none of
// its members succeeds only for an icon that is there.
bool icon_shown(HWND owner, UINT number) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = owner;
  nid.uID = number;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

TEST(ProgramTray, TheIconGoesWithTheProgramOnEitherWayOut) {
  struct Case {
    const char* name;
    bool from_menu;  // "退出" in the tray's menu, else the page command exit_app
  };
  const Case cases[] = {{"退出", true}, {"exit_app", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forget_saved_session();
    ProgramRun run;
    ASSERT_TRUE(run.started);
    const auto url = run.page_url("login");
    ASSERT_TRUE(url) << run.err_text();
    ASSERT_TRUE(run.wait_for("setup：托盘/吸附就绪")) << run.err_text();
    // The log-in window takes the foreground as it shows, which closes a menu opened before it.
    ASSERT_TRUE(run.wait_for("[auth] 登录窗已重建并显示")) << run.err_text();
    const auto trays = windows_of_class(shell::kTrayWindowClass, run.pi.dwProcessId);
    ASSERT_EQ(trays.size(), 1u);
    const HWND tray = trays.front();
    EXPECT_TRUE(icon_shown(tray, 1)) << "the program's icon while it runs";

    if (c.from_menu) {
      post_tray_mouse(tray, WM_RBUTTONUP);
      // The click is handled on the program's loop: the menu is looked for once it has been.
      ASSERT_TRUE(run.wait_for("[tray] Click Right Up")) << run.err_text();
      HWND menu = wait_for_popup_menu(run.pi.dwProcessId);
      ASSERT_NE(menu, nullptr) << run.err_text();
      press_keys(menu, {VK_UP, VK_RETURN});  // the last item
    } else {
      invoke_page(page_address(*url), {{"cmd", "exit_app"}});
    }
    ASSERT_EQ(run.wait_exit(), 0u) << run.err_text();
    EXPECT_FALSE(icon_shown(tray, 1)) << "an icon left behind by the ended program";
  }
}

}  // namespace
