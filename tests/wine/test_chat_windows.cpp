// The chat-window finder and the window services on real windows: what the enumeration lists,
// following a window through minimise and restore, the program's own windows by title, bringing
// them forward, revealing them, and the TaskbarCreated broadcast.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "shell/commands.h"
#include "app/screen_switch.h"
#include "chat/chat_commands.h"
#include "chat/chat_finder_win.h"
#include "shell/foreground_win.h"
#include "shell/web_window.h"
#include "wine/chat_lab.h"
#include "wine/shell_fixture.h"
#include "shell/notify_area.h"

namespace {

using chat_lab::FakeChat;
using chat_lab::FakeOptions;
using chat::ChatWindowState;
using testing_support::LoopThread;

// As the program does: the loop goes on when its last window is gone.
void keep_running(shell::App&, shell::RunEvent& event) {
  // With no exit code, the request comes from the last window closing, and is refused. One that
  // carries a code passes: LoopThread::stop() waits for the loop to end and would otherwise block
  // for good.
  if (event.kind == shell::RunEventKind::ExitRequested && !event.exit_code) event.prevent_exit = true;
}

shell::WebWindowOptions own_window(std::string label, std::string title, bool visible = false) {
  shell::WebWindowOptions o;
  o.label = std::move(label);
  o.page = "float.html";
  o.title = std::move(title);
  o.inner_width = 380;
  o.inner_height = 680;
  o.visible = visible;
  return o;
}

TEST(ChatWindows, FinderOnTheRealDesktop) {
  chat_lab::Lab lab;
  auto& decoy = chat_lab::Decoy::get();
  // The tray fake covers 1200 x 700 = 840000 pixels against 700 x 500 = 350000 for the visible QQ
  // window, so a choice by size alone would fail the first check below.
  FakeChat* tray = lab.start({.title = L"", .cls = L"WXTrayIconMessageWindow", .w = 1200, .h = 700});
  FakeChat* small_hidden = lab.start({.exe = L"qq.exe", .title = L"QQ", .w = 200, .h = 100, .state = L"hidden"});
  FakeChat* qq = lab.start({.exe = L"qq.exe", .title = L"QQ", .cls = L"TXGuiFoundation", .x = 50, .y = 60, .w = 700, .h = 500});
  ASSERT_TRUE(tray && small_hidden && qq);
  ASSERT_TRUE(decoy.bring_to_front());

  EXPECT_EQ(chat::find_chat_window(), qq->hwnd) << "the tray helper is larger but never chosen";
  chat::activate_chat_window(tray->hwnd);
  Sleep(100);
  EXPECT_EQ(GetForegroundWindow(), decoy.hwnd()) << "tray helpers are never activated";
  EXPECT_FALSE(chat::is_usable_chat_window(tray->hwnd));

  shell::CommandContext ctx;
  auto reply = shell::dispatch_in(chat::chat_command_rows(), ctx, {"debug_windows", {}, "float"});
  ASSERT_TRUE(reply && reply->resolved);
  // The line ends with the left, top, right and bottom edges: x 50 + 700 wide = 750, y 60 + 500
  // high = 560.
  const std::string qq_line = "[pid=" + std::to_string(qq->pid()) + "] [TXGuiFoundation] QQ (50,60,750,560)";
  int qq_lines = 0, hidden_lines = 0;
  for (const auto& line : reply->value) {
    // Counted rather than flagged, so a window listed twice fails too. The hidden one is matched
    // by process id alone, so that any line about it counts.
    if (line == qq_line) ++qq_lines;
    if (line.get<std::string>().starts_with("[pid=" + std::to_string(small_hidden->pid()) + "]")) ++hidden_lines;
  }
  EXPECT_EQ(qq_lines, 1) << reply->value.dump();
  EXPECT_EQ(hidden_lines, 0) << "small hidden windows are not listed";
}

TEST(ChatWindows, FollowedWindowMinimisedAndRestored) {
  chat_lab::Lab lab;
  FakeChat* chat = lab.start({});
  ASSERT_TRUE(chat);
  ASSERT_TRUE(chat_lab::Decoy::get().bring_to_front());

  auto hit = chat::find_chat_window_state();
  EXPECT_EQ(hit.window, chat->hwnd);
  EXPECT_EQ(hit.state, ChatWindowState::Snappable);

  ShowWindow(chat->hwnd, SW_MINIMIZE);
  ASSERT_TRUE(chat_lab::wait_until([&] { return IsIconic(chat->hwnd) != FALSE; }));
  // A minimised chat is still found under the same handle, only with another state, so that a
  // follower can tell it from one that has gone.
  hit = chat::find_chat_window_state();
  EXPECT_EQ(hit.window, chat->hwnd);
  EXPECT_EQ(hit.state, ChatWindowState::MinimisedOrHidden);

  ShowWindow(chat->hwnd, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(chat_lab::wait_until([&] { return IsIconic(chat->hwnd) == FALSE; }));
  EXPECT_EQ(chat::find_chat_window_state().state, ChatWindowState::Snappable);

  chat->end();
  EXPECT_EQ(chat::find_chat_window_state().state, ChatWindowState::NotFound);
}

TEST(ChatWindows, OwnWindowByTitleIsNeverAnotherProcesss) {
  chat_lab::Lab lab;
  // Same class and a fitting title on purpose: only the owning process tells this window from
  // ours.
  FakeChat* other = lab.start({.title = L"登录", .cls = shell::kWebWindowClass});
  ASSERT_TRUE(other);
  // Destroying "login" below leaves the loop without a window; keep_running stops it from ending
  // over that.
  LoopThread loop({}, keep_running);
  ASSERT_EQ(shell::build_window(*loop.app, own_window("login", "登录 - Tessavineapp")), std::nullopt);
  auto login = static_cast<HWND>(shell::window_native_handle(*loop.app, "login"));

  // Part of the title is enough: the window is called "登录 - Tessavineapp".
  EXPECT_EQ(shell::find_own_window_by_title("登录"), login) << "hidden, and ours";
  EXPECT_EQ(shell::find_own_window_by_title("Dorvanel"), nullptr);
  shell::destroy_window(*loop.app, "login");
  EXPECT_EQ(shell::find_own_window_by_title("登录"), nullptr) << "the other process's window is not ours";
}

TEST(ChatWindows, WaitForOwnWindowRevealsWithoutActivating) {
  LoopThread loop;
  ASSERT_EQ(shell::build_window(*loop.app, own_window("float", "Dorvanel 话术助手")), std::nullopt);
  auto panel = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));
  auto& decoy = chat_lab::Decoy::get();
  ASSERT_TRUE(decoy.bring_to_front());

  EXPECT_EQ(shell::wait_for_own_window("Dorvanel"), panel);
  EXPECT_TRUE(IsWindowVisible(panel));
  EXPECT_EQ(GetForegroundWindow(), decoy.hwnd());

  int pauses = 0;
  // The clock counts pauses of exactly 16 ms and returns at once, so the 90 pauses, 90 x 16 = 1440
  // ms in real use, cost the test next to nothing.
  vel::Clock counting{[&](vel::Millis ms) { pauses += ms == vel::Millis(16); },
                          [] { return std::chrono::steady_clock::now(); }};
  EXPECT_EQ(shell::wait_for_own_window("没有这个窗口", counting), nullptr);
  EXPECT_EQ(pauses, 90);
}

TEST(ChatWindows, ForceForegroundBringsOwnWindowForwardAndLeavesItNotTopmost) {
  LoopThread loop;
  ASSERT_EQ(shell::build_window(*loop.app, own_window("float", "Dorvanel 话术助手", true)), std::nullopt);
  auto panel = static_cast<HWND>(shell::window_native_handle(*loop.app, "float"));
  // Made topmost first, so that the style check after the call proves force_foreground clears it.
  ASSERT_TRUE(shell::set_window_always_on_top(*loop.app, "float", true).ok());
  chat_lab::Lab lab;
  FakeChat* chat = lab.start({});
  ASSERT_TRUE(chat);
  // Another program holds the foreground, the case in which Windows may refuse
  // SetForegroundWindow.
  SetForegroundWindow(chat->hwnd);
  ASSERT_TRUE(chat_lab::wait_until([&] { return GetForegroundWindow() == chat->hwnd; }));

  const auto first = shell::force_foreground(panel);
  EXPECT_TRUE(first.foreground);
  EXPECT_EQ(GetForegroundWindow(), panel);
  EXPECT_FALSE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);

  const auto again = shell::force_foreground(panel);
  EXPECT_EQ(again.retries, 0);
  EXPECT_TRUE(again.foreground);
}

// Reading the title of a window of another thread of this process waits for that thread; the
// ball's thread may be the one waiting for the searching thread, so the search must not ask.
TEST(ChatWindows, TheSearchNeverWaitsForOneOfOurOwnWindows) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> busy{nullptr};
  // Created in a thread of its own, as a window's messages are handled by the thread that made it;
  // the handle is published through an atomic once the window exists.
  std::thread owner([&] {
    HWND h = CreateWindowExW(0, L"STATIC", L"Tessavine 忙碌", WS_POPUP | WS_VISIBLE, 40, 40, 100, 35, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    busy = h;
    WaitForSingleObject(release, INFINITE);  // answers no message meanwhile
    DestroyWindow(h);
  });
  ASSERT_TRUE(chat_lab::wait_until([&] { return busy.load() != nullptr; }));

  struct Search {
    std::atomic<bool> done{false};
    std::vector<std::string> lines;
  };
  auto search = std::make_shared<Search>();
  std::thread([search] {
    chat::find_chat_window();  // no chat window: the full look at every window
    search->lines = chat::debug_windows();
    search->done = true;
  }).detach();
  // Kept for later, not asserted here: the owner must be released and joined first, since
  // destroying a thread that is still joinable ends the program.
  const bool finished = chat_lab::wait_until([&] { return search->done.load(); });
  SetEvent(release);
  owner.join();
  CloseHandle(release);
  ASSERT_TRUE(finished) << "the search waited for a window of ours whose thread was busy";
  // Windows reports a class name as registered, "Static", though the window was created with
  // "STATIC". The title is left out of the prefix since the search may not read it.
  const std::string ours = "[pid=" + std::to_string(GetCurrentProcessId()) + "] [Static]";
  bool listed = false;
  for (const std::string& line : search->lines) listed |= line.starts_with(ours);
  EXPECT_TRUE(listed) << "still listed, without its title";
}

TEST(ChatWindows, TaskbarCreatedIsBroadcast) {
  // Static, as the window procedure is a lambda without captures, the only kind that converts to a
  // function pointer.
  static UINT seen = 0;
  const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == RegisterWindowMessageW(L"TaskbarCreated")) ++seen;
    return DefWindowProcW(h, m, w, l);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TaskbarCreatedListener";
  ASSERT_TRUE(RegisterClassW(&wc));
  // A top-level window, though never shown: a broadcast does not reach child or message-only
  // windows.
  HWND listener = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(listener, nullptr);
  ASSERT_NE(message, 0u);

  shell::broadcast_taskbar_created();
  // The window belongs to this thread, so it gets messages only while this thread pumps them. Each
  // try empties the queue before it looks at the count.
  chat_lab::wait_until([] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return seen > 0;
  }, std::chrono::seconds(2));
  EXPECT_EQ(seen, 1u);
}

}  // namespace
