// The native panel's docking on the real desktop with a fake chat program that raises its own
// window events: a move of the followed chat window brings the panel along (the tick held off
// by a drag), minimising it collapses the shown panel into the ball, the page command's
// docking in native mode refuses without a chat window and is run by the panel's own thread,
// and the title bar's "吸" and "固" change the program's docking flag and the window's z order.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/states.h"
#include "ball/ball_win.h"
#include "docking/panel_flags.h"
#include "panel/panel_docking_win.h"
#include "shell/app.h"
#include "wine/panel_window_fixture.h"
#include "wine/session_app.h"
#include "wine/window_picture.h"

namespace {

using namespace std::chrono_literals;
using chat_lab::FakeChat;
using chat_lab::wait_until;

// The program's states, which the panel reaches through the first application it is shown with.
testing_support::SessionApp& the_app() {
  static auto* made = new testing_support::SessionApp();
  return *made;
}

// A stand-in for the ball's window, on a thread of its own that counts the shows posted to it.
struct BallStandIn {
  std::atomic<int> shows{0};
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> thread_id{0};
  std::thread thread{[this] {
    thread_id = GetCurrentThreadId();
    hwnd = CreateWindowExW(0, L"STATIC", L"ball", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == ball::WM_BALL_SHOW) ++shows;
      DispatchMessageW(&msg);
    }
    DestroyWindow(hwnd);
  }};
  BallStandIn() { wait_until([this] { return hwnd.load() != nullptr; }); }
  ~BallStandIn() {
    PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    thread.join();
  }
};

struct PanelDocking : panel_window_test::PanelWindowTest {
  void adjust(panel::PanelRoutines& r) override { r.app = &the_app().app(); }
  void TearDown() override {
    docking::COLLAPSED_BY_SNAP = false;
    shell::state<docking::BallState>(the_app().app()).value = false;
    app::NATIVE_UI_MODE = false;
    if (panel && !panel::PANEL_VISIBLE.load()) {
      panel::show_native_panel(false);
      sync();
    }
    PanelWindowTest::TearDown();
  }

  // Whether the panel's top-left comes to lie at (x, y) (screen pixels) within the wait.
  ::testing::AssertionResult panel_comes_to(int x, int y, std::chrono::milliseconds limit = 2s) {
    RECT r{};
    if (wait_until([&] {
          GetWindowRect(panel, &r);
          return r.left == x && r.top == y;
        }, limit))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the panel is at " << r.left << "," << r.top;
  }
};

TEST_F(PanelDocking, AMoveOfTheFollowedChatWindowBringsThePanelAlong) {
  FakeChat* chat = lab.start({.x = 100, .y = 100, .w = 600, .h = 500});
  ASSERT_NE(chat, nullptr);
  // The tick finds the chat window and docks: 6 px right of it, the tops level.
  EXPECT_TRUE(panel_comes_to(706, 100));
  ASSERT_EQ(panel::FOLLOW_TARGET_HWND.load(), chat->hwnd);

  // A drag holds the tick off: only the chat window's own event can move the panel now.
  sync();
  on_panel([&] { state().dragging = true; });
  const auto moved = std::chrono::steady_clock::now();
  SetWindowPos(chat->hwnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(panel_comes_to(756, 120));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved);
  std::printf("the panel followed the chat window's move in %lld ms\n", static_cast<long long>(took.count()));
  EXPECT_TRUE(testing_support::save_screen_picture({150, 120, 756 + 380, 120 + 680},
                                                   testing_support::artifact_path("panel-docked-96.png")));
  sync();
  on_panel([&] { state().dragging = false; });
}

TEST_F(PanelDocking, AMinimisedChatWindowCollapsesTheShownPanelIntoTheBall) {
  BallStandIn ball;
  ASSERT_NE(ball.hwnd.load(), nullptr);
  HWND before = ball::BALL_HWND.exchange(ball.hwnd);
  FakeChat* chat = lab.start({.x = 100, .y = 100, .w = 600, .h = 500});
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(panel_comes_to(706, 100));

  ShowWindow(chat->hwnd, SW_MINIMIZE);
  // Wine takes two seconds to hide the active window. The collapse hides the panel first and asks
  // for the ball last: the flags it sets in between are read once the ball has been asked for.
  ASSERT_TRUE(wait_until([&] { return !panel::PANEL_VISIBLE.load() && ball.shows.load() > 0; }, 6s))
      << "the panel collapsed into the ball";
  EXPECT_FALSE(IsWindowVisible(panel));
  EXPECT_TRUE(docking::COLLAPSED_BY_SNAP.load());
  EXPECT_TRUE(shell::state<docking::BallState>(the_app().app()).value.load());
  EXPECT_EQ(panel::FOLLOW_TARGET_HWND.load(), nullptr);
  // Later steps find the panel hidden and show the ball no more.
  PostMessageW(panel, panel::WM_PANEL_FOLLOW, 0, 0);
  PostMessageW(panel, panel::WM_PANEL_FOLLOW, 0, 0);
  sync();
  EXPECT_EQ(ball.shows.load(), 1) << "the ball was asked to show once";
  EXPECT_FALSE(IsWindowVisible(panel)) << "no docking step shows the panel again";

  ball::BALL_HWND = before;
}

TEST_F(PanelDocking, ThePageCommandsDockingRunsOnThePanelsThread) {
  app::NATIVE_UI_MODE = true;
  sync();
  on_panel([&] { state().snap_on = false; });  // no tick docks before the command
  // With no chat window open the command refuses with the user's hint.
  const shell::PageReply refused = the_app().call("snap_to_wechat");
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.value, "未找到聊天窗口（请先打开微信）");

  FakeChat* chat = lab.start({.x = 200, .y = 150, .w = 500, .h = 400});
  ASSERT_NE(chat, nullptr);
  sync();
  on_panel([&] {
    state().dragging = true;  // and none after it: only the command's step may move the panel
    state().snap_on = true;
  });
  const RECT start = window_rect();

  // Held in a refresh, the panel's thread cannot run a step; the command still answers at once.
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  panel_window_test::g_refresh_gate = gate;
  PostMessageW(panel, panel::WM_PANEL_REFRESH, 0, 0);
  ASSERT_TRUE(wait_until([] { return panel_window_test::g_refresh_gate.load() == nullptr; }));
  const shell::PageReply reply = the_app().call("snap_to_wechat");
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, "已吸附到聊天窗口右侧");
  EXPECT_EQ(window_rect().left, start.left) << "nothing moved on the command's thread";
  SetEvent(gate);
  EXPECT_TRUE(panel_comes_to(706, 150)) << "the panel's thread ran the step";
  CloseHandle(gate);
  sync();
  on_panel([&] { state().dragging = false; });
}

TEST_F(PanelDocking, TheTitleBarsSnapAndPinButtonsReachTheSharedFlagAndTheWindow) {
  ASSERT_EQ(panel::panel_app_handle(), &the_app().app()) << "the panel reaches the program's states";
  std::atomic<bool>& snap = shell::state<docking::SnapState>(the_app().app()).value;
  std::atomic<bool>& topmost = shell::state<docking::TopmostState>(the_app().app()).value;
  sync();
  on_panel([&] { state().snap_on = true; });
  snap = true;
  topmost = false;
  const auto button = [&](panel::ActionKind kind) {
    return centre_of([kind](const panel::PanelAction& a) { return a.kind == kind; });
  };
  const std::optional<POINT> snap_button = button(panel::ActionKind::ToggleSnap);
  const std::optional<POINT> pin_button = button(panel::ActionKind::TogglePin);
  ASSERT_TRUE(snap_button && pin_button);
  const auto on_top = [&] { return (GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

  press(*snap_button);
  EXPECT_FALSE(snap.load());
  EXPECT_EQ(toast(), "磁吸已关闭（可自由拖动）");
  press(*snap_button);
  EXPECT_TRUE(snap.load());
  EXPECT_EQ(toast(), "磁吸已开启");

  ASSERT_TRUE(on_top()) << "the window is made topmost";
  press(*pin_button);
  EXPECT_FALSE(on_top());
  EXPECT_EQ(toast(), "已取消置顶");
  press(*pin_button);
  EXPECT_TRUE(on_top());
  EXPECT_EQ(toast(), "已置顶");
  EXPECT_FALSE(topmost.load()) << "the web panel's pinning flag is left alone";
  EXPECT_TRUE(snap.load());
}

}  // namespace
