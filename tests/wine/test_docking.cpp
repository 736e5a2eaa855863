// Docking on real Win32 beside a stand-in chat program: flush against its right edge, following
// it, no move without room, the one-off snap, collapse into the ball and back, a hand-shown
// panel, docking off and logged out, the window-event hook and the event loop's thread following
// with it, the loop's wait while the log-in window is in front, and the back-off after failed
// pre-warms. The loop runs in this process against the shell loop of the panel fixture.
#include <windows.h>

#include <condition_variable>
#include <mutex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "chat/chat_finder_win.h"
#include "webui/float_docking.h"
#include "wine/capture.h"
#include "wine/chat_lab.h"
#include "wine/panel_fixture.h"
#include "docking/panel_flags.h"
#include "webui/float_window.h"
#include "app/screen_switch.h"
#include "docking/chat_event_hook.h"

namespace {

using namespace std::chrono_literals;
using panel_test::ThreadMode;
using panel_test::World;
using testing_support::StderrCapture;
using testing_support::wait_until;

// The docking loop on a thread of its own until this goes.
struct DockingLoop {
  vel::Signal wake;
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit DockingLoop(shell::App& app, const vel::Clock& clock = vel::real_clock())
      : thread([&app, &clock, this] { webui::run_docking_loop(app, wake, clock, stop); }) {}
  ~DockingLoop() {
    stop = true;
    thread.join();
  }
};

RECT rect_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// A chat window with room for the panel on its right on the test desktop's 1280-pixel monitor.
chat_lab::FakeOptions chat_at(int x = 100, int y = 100) {
  chat_lab::FakeOptions o;
  o.x = x;
  o.y = y;
  o.w = 700;
  return o;
}

void move_to(HWND h, int x, int y) { SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }

class Docking : public ::testing::Test {
 protected:
  void SetUp() override {
    w.reset();
    w.log_in();
    w.prewarm();  // built hidden, as at a start with a saved session
    // From here on the panel's threads are real and wait in real time; the page is ready.
    w.threads.mode = ThreadMode::Real;
    webui::float_services().clock = &vel::real_clock();
    webui::UI_READY = true;
  }
  void TearDown() override { w.reset(); }

  shell::Point panel_at() { return shell::window_outer_position(*w.app, "float").value_or(shell::Point{-1, -1}); }
  bool panel_at(int x, int y) {
    const shell::Point p = panel_at();
    return p.x == x && p.y == y;
  }
  // Docked: shown, flush right of the chat window's frame (Wine has no DWM frame: the offset is 0).
  bool docked_to(HWND chat) {
    const RECT r = rect_of(chat);
    return w.float_visible() && panel_at(r.right, r.top) && chat::LAST_DOCKED_CHAT_HWND.load() == chat;
  }

  // What the failure message shows of the panel and the chat window.
  std::string describe(HWND chat) {
    const RECT r = rect_of(chat);
    const shell::Point p = panel_at();
    return fmt::format("panel at {},{} visible={}; chat {},{}-{},{}; docked to {} (chat {}); foreground {}", p.x, p.y,
                       w.float_visible(), r.left, r.top, r.right, r.bottom,
                       fmt::ptr(chat::LAST_DOCKED_CHAT_HWND.load()), fmt::ptr(chat),
                       fmt::ptr(GetForegroundWindow()));
  }

  World& w = panel_test::world();
  chat_lab::Lab lab;
};

TEST_F(Docking, DocksFlushFollowsAndStaysBehindTheChatWindow) {
  chat_lab::FakeChat* chat = lab.start(chat_at());
  ASSERT_NE(chat, nullptr);
  SetForegroundWindow(chat->hwnd);
  DockingLoop loop(*w.app);
  ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << panel_at().x << "," << panel_at().y;
  EXPECT_EQ(GetForegroundWindow(), chat->hwnd) << "shown without taking the keyboard";
  EXPECT_TRUE(wait_until([&] { return GetWindow(chat->hwnd, GW_HWNDNEXT) == w.float_hwnd(); }))
      << "just behind the chat window";

  move_to(chat->hwnd, 150, 180);
  EXPECT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);

  // Two pixels are left alone; three are not.
  const shell::Point before = panel_at();
  move_to(chat->hwnd, 152, 178);
  Sleep(500);
  EXPECT_TRUE(panel_at(before.x, before.y)) << describe(chat->hwnd);
  move_to(chat->hwnd, 155, 178);
  EXPECT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
}

TEST_F(Docking, NoRoomOnTheRightLeavesThePanelAndTheSnapPutsItLeft) {
  chat_lab::FakeChat* chat = lab.start({.x = 700, .y = 100, .w = 500, .h = 600});
  ASSERT_NE(chat, nullptr);
  const shell::Point start = panel_at();
  {
    DockingLoop loop(*w.app);
    ASSERT_TRUE(wait_until([&] { return chat::LAST_DOCKED_CHAT_HWND.load() == chat->hwnd && w.float_visible(); }));
    Sleep(500);
    EXPECT_TRUE(panel_at(start.x, start.y)) << "no room between x=1200 and the 1280 edge";
  }
  const RECT r = rect_of(chat->hwnd);
  const int width = shell::window_outer_size(*w.app, "float")->width;
  const shell::PageReply reply = w.call("float", "snap_to_wechat");
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, fmt::format("已吸附到微信 (窗口 {},{} - {},{})", r.left, r.top, r.right, r.bottom));
  EXPECT_TRUE(panel_at(r.left - width, r.top));
}

TEST_F(Docking, SnapCommandAnswers) {
  struct Case {
    const char* name;
    bool chat;
    bool panel;
    bool resolved;
    std::string text;  // empty: the placement text
  };
  const Case cases[] = {
      {"no chat window", false, true, false, "未找到微信窗口，请先打开微信"},
      {"room on the right", true, true, true, ""},
      {"no panel window", true, false, true, "找到微信窗口但无法获取悬浮窗尺寸"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chat_lab::Lab here;
    chat_lab::FakeChat* chat = c.chat ? here.start(chat_at()) : nullptr;
    if (!c.panel) shell::destroy_window(*w.app, "float");
    const shell::PageReply reply = w.call("float", "snap_to_wechat");
    EXPECT_EQ(reply.resolved, c.resolved);
    if (!c.text.empty()) {
      EXPECT_EQ(reply.value, c.text);
    } else {
      const RECT r = rect_of(chat->hwnd);
      EXPECT_TRUE(panel_at(r.right, r.top));
    }
    EXPECT_EQ(chat::LAST_DOCKED_CHAT_HWND.load(), nullptr) << "the snap docks nothing";
  }
}

TEST_F(Docking, CollapsesWhenTheChatWindowIsMinimisedAndComesBackWithIt) {
  StderrCapture err;
  chat_lab::FakeChat* chat = lab.start(chat_at());
  ASSERT_NE(chat, nullptr);
  SetForegroundWindow(chat->hwnd);
  DockingLoop loop(*w.app);
  ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ShowWindow(chat->hwnd, SW_MINIMIZE);
    ASSERT_TRUE(wait_until([&] {
      return w.state<docking::BallState>().value.load() && !w.float_visible() && w.ball_shows == round;
    })) << describe(chat->hwnd);
    // The same pass goes on after the ball: the flag, the unload countdown, the docked window.
    EXPECT_TRUE(wait_until([] { return docking::COLLAPSED_BY_SNAP.load(); }));
    EXPECT_EQ(w.ball_shows, round);
    EXPECT_TRUE(wait_until([] { return chat::LAST_DOCKED_CHAT_HWND.load() == nullptr; }));
    EXPECT_TRUE(w.float_exists()) << "hidden; the unload waits 300 s";

    ShowWindow(chat->hwnd, SW_RESTORE);
    SetForegroundWindow(chat->hwnd);
    ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
    EXPECT_FALSE(w.state<docking::BallState>().value);
    EXPECT_FALSE(docking::COLLAPSED_BY_SNAP);
    EXPECT_GE(w.ball_hides, round);
    EXPECT_EQ(GetForegroundWindow(), chat->hwnd) << "brought back without taking the keyboard";
  }
  EXPECT_EQ(testing_support::count_of(err.text(), "[snap] 聊天窗口不可吸附 → 主窗收进悬浮球 (hwnd=0x"), 2u)
      << err.text();
}

TEST_F(Docking, AHandShownPanelStaysWithoutAChatWindowAndDocksWhenOneComes) {
  chat_lab::FakeChat* other = lab.start({.exe = L"notes.exe", .title = L"Notes", .cls = L"NotesWindow", .x = 500});
  ASSERT_NE(other, nullptr);
  // The tray's "show": by hand, in front; then the user goes to another program.
  w.state<docking::ManualShowState>().value = true;
  app::show_main_ui(*w.app, true);
  ASSERT_TRUE(wait_until([&] { return w.float_visible(); }));
  SetForegroundWindow(other->hwnd);
  DockingLoop loop(*w.app);
  Sleep(600);
  EXPECT_TRUE(w.float_visible()) << "shown by hand: docking leaves it up";
  EXPECT_FALSE(w.state<docking::BallState>().value);

  chat_lab::FakeChat* chat = lab.start(chat_at());
  ASSERT_NE(chat, nullptr);
  SetForegroundWindow(chat->hwnd);
  ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
  EXPECT_FALSE(w.state<docking::ManualShowState>().value) << "docking took over";

  // Every chat window closed: hidden, and no ball.
  chat->end();
  SetForegroundWindow(other->hwnd);
  ASSERT_TRUE(wait_until([&] { return !w.float_visible(); }));
  EXPECT_FALSE(w.state<docking::BallState>().value);
  EXPECT_EQ(w.ball_shows, 0);
  // Forgotten by the same pass, right after the hide.
  EXPECT_TRUE(wait_until([] { return chat::LAST_DOCKED_CHAT_HWND.load() == nullptr; }));

  // ... and it comes back beside the next one.
  chat = lab.start(chat_at(50, 60));
  ASSERT_NE(chat, nullptr);
  SetForegroundWindow(chat->hwnd);
  EXPECT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
}

TEST_F(Docking, NoDockingWhenSwitchedOffOrLoggedOut) {
  for (const bool logged_out : {false, true}) {
    SCOPED_TRACE(logged_out ? "logged out" : "docking off");
    chat_lab::Lab here;
    chat_lab::FakeChat* chat = here.start(chat_at());
    ASSERT_NE(chat, nullptr);
    SetForegroundWindow(chat->hwnd);
    DockingLoop loop(*w.app);
    ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);

    if (logged_out) {
      w.log_out();
    } else {
      EXPECT_TRUE(w.call("float", "set_snap", {{"enabled", false}}).resolved);
      EXPECT_TRUE(wait_until([&] { return chat::LAST_DOCKED_CHAT_HWND.load() == nullptr; }));
    }
    const shell::Point before = panel_at();
    move_to(chat->hwnd, 150, 150);
    Sleep(500);
    EXPECT_TRUE(panel_at(before.x, before.y));
    if (logged_out) EXPECT_EQ(chat::LAST_DOCKED_CHAT_HWND.load(), chat->hwnd) << "kept while logged out";

    if (logged_out) w.log_in(); else w.call("float", "set_snap", {{"enabled", true}});
    EXPECT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
  }
}

TEST_F(Docking, ShowingThePanelLeavesTheKeyboardWithTheChatWindow) {
  struct Case {
    const char* name;
    bool minimised;
    bool focus;
  };
  const Case cases[] = {
      {"hidden, no focus", false, false},
      {"minimised, no focus", true, false},
      {"minimised, focus asked", true, true},
  };
  chat_lab::FakeChat* chat = lab.start(chat_at());
  ASSERT_NE(chat, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND panel = w.float_hwnd();
    if (c.minimised) ShowWindow(panel, SW_SHOWMINNOACTIVE);
    else shell::hide_window(*w.app, "float");
    SetForegroundWindow(chat->hwnd);
    ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == chat->hwnd; }));

    webui::show_main_window_worker(*w.app, c.focus);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_FALSE(IsIconic(panel));
    EXPECT_EQ(GetForegroundWindow(), c.focus ? panel : chat->hwnd);
  }
}

TEST_F(Docking, TheHookWakesTheLoopForChatWindowsOnly) {
  static vel::Signal wake;
  std::atomic<DWORD> hook_thread{0};
  bool installed = false;
  std::thread hook([&] {
    hook_thread = GetCurrentThreadId();
    installed = docking::win_event_watch_loop(&wake);
  });
  chat_lab::FakeChat* chat = lab.start(chat_at());
  chat_lab::FakeChat* other = lab.start({.exe = L"notes.exe", .title = L"Notes", .cls = L"NotesWindow"});
  ASSERT_TRUE(chat && other);

  // The hook is in place once a move of the chat window wakes it.
  int x = 100;
  ASSERT_TRUE(wait_until([&] {
    move_to(chat->hwnd, x += 10, 100);
    return wake.take();
  }));

  struct Case {
    const char* name;
    std::function<void()> act;
    bool wakes;
  };
  const Case cases[] = {
      {"another program's window moves", [&] { move_to(other->hwnd, 400, 300); }, false},
      {"another program's window minimised", [&] { ShowWindow(other->hwnd, SW_MINIMIZE); }, false},
      {"the chat window moves", [&] { move_to(chat->hwnd, 120, 140); }, true},
      {"the chat window minimised", [&] { ShowWindow(chat->hwnd, SW_MINIMIZE); }, true},
      {"the chat window restored", [&] { ShowWindow(chat->hwnd, SW_RESTORE); }, true},
      {"the chat window hidden", [&] { ShowWindow(chat->hwnd, SW_HIDE); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sleep(200);  // events still on their way from the step before
    wake.take();
    c.act();
    EXPECT_EQ(wait_until([&] { return wake.raised(); }, 500ms), c.wakes);
  }

  PostThreadMessageW(hook_thread, WM_QUIT, 0, 0);
  hook.join();
  EXPECT_TRUE(installed);
}

// The real clock, whose pauses can be held: a loop that reaches one while held stays there, so
// no pass runs until it is let go.
struct HeldClock {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
  bool waiting = false;  // a pause is being held
  vel::Clock clock;
  HeldClock() {
    clock.now = [] { return std::chrono::steady_clock::now(); };
    clock.sleep = [this](vel::Millis d) {
      hold_here();
      vel::real_clock().sleep(d);
    };
    clock.wait = [this](vel::Millis d, vel::Signal& s) {
      hold_here();
      s.wait_for(d);
    };
  }
  void hold_here() {
    std::unique_lock guard(lock);
    waiting = held;
    changed.notify_all();
    changed.wait(guard, [this] { return !held; });
    waiting = false;
  }
  void hold() {
    std::unique_lock guard(lock);
    held = true;
    changed.wait(guard, [this] { return waiting; });
  }
  void release() {
    std::lock_guard guard(lock);
    held = false;
    changed.notify_all();
  }
};

TEST_F(Docking, TheLoopsThreadFollowsTheDockedChatWindowWhileNoPassRuns) {
  chat_lab::FakeChat* chat = lab.start(chat_at());
  ASSERT_NE(chat, nullptr);
  SetForegroundWindow(chat->hwnd);
  HeldClock held;
  DockingLoop loop(*w.app, held.clock);
  ASSERT_TRUE(webui::start_docking_hook(*w.app, loop.wake));
  ASSERT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);

  held.hold();  // from here the docking thread makes no pass
  loop.wake.take();
  for (const auto [x, y] : {std::pair{150, 180}, std::pair{90, 60}, std::pair{120, 140}}) {
    move_to(chat->hwnd, x, y);
    EXPECT_TRUE(wait_until([&] { return docked_to(chat->hwnd); })) << describe(chat->hwnd);
  }
  EXPECT_FALSE(loop.wake.raised()) << "a followed move asks no pass";
  // A minimise is the pass's to handle: the panel is not moved off-screen after the chat window.
  const shell::Point before = panel_at();
  ShowWindow(chat->hwnd, SW_MINIMIZE);
  EXPECT_TRUE(wait_until([&] { return loop.wake.raised(); })) << "the hook woke the pass";
  EXPECT_TRUE(panel_at(before.x, before.y)) << describe(chat->hwnd);
  held.release();
  EXPECT_TRUE(wait_until([&] { return w.state<docking::BallState>().value.load() && !w.float_visible(); }))
      << describe(chat->hwnd);
  webui::stop_docking_hook(*w.app);
}

TEST_F(Docking, WhileTheLogInWindowIsInFrontTheLoopWaits) {
  // A saved session the server could not check: the log-in window in front, the panel
  // pre-warmed behind it, no chat window; ten seconds of virtual time.
  webui::rebuild_login_window(*w.app);
  const auto login = static_cast<HWND>(shell::window_native_handle(*w.app, "login"));
  ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == login; }));
  std::atomic<int> pauses{0};
  std::atomic<DockingLoop*> loop{nullptr};
  const auto start = w.time.elapsed();
  w.time.on_sleep = [&](std::chrono::milliseconds now) {
    ++pauses;
    if (now - start >= 10s && loop.load()) loop.load()->stop = true;
  };
  {
    DockingLoop running(*w.app, w.time.clock);
    loop = &running;
    while (!running.stop) Sleep(5);
  }
  w.time.on_sleep = nullptr;
  EXPECT_LE(pauses, 12) << "about one wake a second; a pass every 50 ms made 200";
  EXPECT_FALSE(webui::UNLOAD_PENDING) << "hands off the panel while the user is in our window";
  EXPECT_TRUE(w.float_exists());
}

TEST_F(Docking, AFailedPrewarmIsRetriedLaterAndAShowStillBuildsAtOnce) {
  StderrCapture err;
  shell::destroy_window(*w.app, "float");
  w.fail_builds = true;
  w.builds = 0;
  w.threads.mode = ThreadMode::Inline;
  webui::float_services().clock = &w.time.clock;
  {
    // Ten seconds of virtual time: working passes every 160 ms, pre-warms after 0, 2 and 6 s.
    DockingLoop* loop = nullptr;
    const auto start = w.time.elapsed();
    w.time.on_sleep = [&](std::chrono::milliseconds now) {
      if (now - start >= 10s && loop) loop->stop = true;
    };
    DockingLoop running(*w.app, w.time.clock);
    loop = &running;
    while (!running.stop) Sleep(5);
  }
  w.time.on_sleep = nullptr;
  EXPECT_EQ(w.builds, 3);
  EXPECT_FALSE(webui::FLOAT_BUILDING);
  EXPECT_EQ(testing_support::count_of(err.text(), "[float] 预热失败（不影响使用，点开会现建）: no web view here"), 3u);

  app::show_main_ui(*w.app, false);
  EXPECT_EQ(w.builds, 4) << "a show request does not wait for the retry";
  w.fail_builds = false;
  app::show_main_ui(*w.app, false);
  EXPECT_EQ(w.builds, 5);
  EXPECT_TRUE(w.float_visible());
  EXPECT_TRUE(webui::prewarm_allowed_now()) << "a build that worked ends the wait";
}

}  // namespace
