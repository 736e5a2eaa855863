// The floating ball on real Win32: its window and picture, show and hide by message, the show
// it makes itself when the main UI collapsed before it existed, hover, click and drag.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/startup.h"
#include "app/states.h"
#include "ball/ball_win.h"
#include "ball/ball_gesture.h"
#include "chat/chat_finder_win.h"
#include "common/picture.h"
#include "session/auth_state.h"
#include "wine/capture.h"
#include "wine/shell_fixture.h"
#include "docking/panel_flags.h"
#include "shell/app.h"
#include "shell/web_window.h"

namespace {

using namespace testing_support;

std::atomic<int> g_ensured{0};
std::atomic<int> g_opened{0};
std::atomic<shell::App*> g_opened_with{nullptr};

ball::BallRoutines recording_routines() {
  ball::BallRoutines r;
  r.ensure_main_window = [] { ++g_ensured; };
  r.open_main_ui = [](shell::App& app) {
    g_opened_with.store(&app);
    ++g_opened;
  };
  return r;
}

shell::Builder program_states() {
  shell::Builder b;
  app::register_shared_states(b.states);
  return b;
}

// One application and one ball per process, as in the program.
shell::App* shared_app() {
  static LoopThread* loop = new LoopThread(program_states());
  shell::APP_HANDLE.store(loop->app);
  return loop->app;
}

HWND start_ball() {
  shared_app();
  ball::start_native_ball(recording_routines());
  wait_until([] { return ball::BALL_HWND.load() != nullptr; });
  return ball::BALL_HWND.load();
}

RECT rect_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

POINT center_of(HWND h) {
  const RECT r = rect_of(h);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void mouse(DWORD flags) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof(in));
}

// Moves the cursor to `at` as a real mouse would (absolute coordinates over the primary screen).
void move_to(POINT at) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in.mi.dx = static_cast<LONG>((at.x * 65536LL + w - 1) / w);
  in.mi.dy = static_cast<LONG>((at.y * 65536LL + h - 1) / h);
  SendInput(1, &in, sizeof(in));
  POINT got{};
  if (GetCursorPos(&got) && (got.x != at.x || got.y != at.y)) SetCursorPos(at.x, at.y);  // rounding
}

// Posted messages are handled after sent ones, so a show or hide is awaited by its effect.
void show(HWND ball) {
  shell::state<docking::BallState>(*shared_app()).value.store(true);
  ball::post_ball_show();
  wait_until([&] { return IsWindowVisible(ball) != FALSE; });
}

void hide(HWND ball) {
  ball::post_ball_hide();
  wait_until([&] { return !IsWindowVisible(ball); });
}

ball::BallPoint home() {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return ball::ball_home(ball::WorkArea{work.left, work.top, work.right, work.bottom});
}

TEST(Ball, AppearsOnShowWithItsPicture) {
  HWND ball = start_ball();
  ASSERT_NE(ball, nullptr);
  EXPECT_FALSE(IsWindowVisible(ball)) << "hidden until asked";

  wchar_t text[64] = {};
  GetClassNameW(ball, text, 64);
  EXPECT_STREQ(text, L"VelmarinthNativeBall");
  GetWindowTextW(ball, text, 64);
  EXPECT_STREQ(text, L"Tessavine");
  const LONG_PTR ex = GetWindowLongPtrW(ball, GWL_EXSTYLE);
  for (LONG_PTR bit : std::initializer_list<LONG_PTR>{WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TOPMOST}) EXPECT_TRUE(ex & bit) << bit;
  EXPECT_TRUE(GetWindowLongPtrW(ball, GWL_STYLE) & WS_POPUP);
  const RECT r = rect_of(ball);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 35);
  EXPECT_EQ(r.left, home().x);
  EXPECT_EQ(r.top, home().y);

  // The DIB holds the built-in picture, premultiplied, and the first frame went out opaque.
  std::string error;
  const auto picture = vel::decode_png(ball::ball_picture_png(), error);
  ASSERT_TRUE(picture) << error;
  const ball::BallLook look = ball::ball_look();
  ASSERT_TRUE(look.has_surface);
  EXPECT_EQ(look.alpha, ball::kAlphaRest);
  EXPECT_EQ(look.bgra, vel::premultiplied_bgra(*picture));

  show(ball);
  EXPECT_TRUE(IsWindowVisible(ball));
  EXPECT_TRUE(GetWindowLongPtrW(ball, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(GetForegroundWindow(), ball) << "showing never takes the foreground";
  hide(ball);
  EXPECT_FALSE(IsWindowVisible(ball));
  show(ball);
  EXPECT_TRUE(IsWindowVisible(ball));
  hide(ball);
}

TEST(Ball, ShowsItselfWhenTheMainUiCollapsedBeforeItExisted) {
  if (ball::BALL_HWND.load()) GTEST_SKIP() << "this process started its ball already";
  StderrCapture err;
  shell::state<docking::BallState>(*shared_app()).value.store(true);
  ball::post_ball_show();  // the docking loop collapses the panel at start-up
  EXPECT_TRUE(err.wait_for("[ball] show 被调用，但球窗口还没建好"));

  HWND ball = start_ball();
  ASSERT_NE(ball, nullptr);
  EXPECT_TRUE(wait_until([&] { return IsWindowVisible(ball) != FALSE; })) << "the ball catches up on the show";
  hide(ball);
  shell::state<docking::BallState>(*shared_app()).value.store(false);
}

TEST(Ball, HoverPrepareAndClickBringsThePanelBack) {
  HWND ball = start_ball();
  ASSERT_NE(ball, nullptr);
  move_to({5, 5});
  show(ball);
  const int ensured = g_ensured.load();
  const int opened = g_opened.load();

  move_to(center_of(ball));
  ASSERT_TRUE(wait_until([] { return ball::ball_look().alpha == ball::kAlphaHover; }));
  Sleep(1000);  // more timer ticks with the cursor resting on the ball
  EXPECT_EQ(g_ensured.load(), ensured + 1) << "prepared once when the hover begins";

  mouse(MOUSEEVENTF_LEFTDOWN);
  ASSERT_TRUE(wait_until([] { return ball::ball_look().alpha == ball::kAlphaPressed; }));
  mouse(MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(wait_until([&] { return g_opened.load() == opened + 1; }));
  EXPECT_EQ(g_opened_with.load(), shared_app());
  EXPECT_EQ(ball::ball_look().alpha, ball::kAlphaHover);

  // A release whose press happened elsewhere is a click too.
  PostMessageW(ball, WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(wait_until([&] { return g_opened.load() == opened + 2; }));

  move_to({5, 5});
  EXPECT_TRUE(wait_until([] { return ball::ball_look().alpha == ball::kAlphaRest; }));
  hide(ball);
}

// The program's own routines behind the real ball, while the event loop searches for the chat
// window (which looks at every window, the ball's too): the hover and the click must reach the
// loop without the ball's thread ever waiting for it.
TEST(Ball, HoverAndClickDuringAChatWindowSearch) {
  if (ball::BALL_HWND.load()) GTEST_SKIP() << "this process started its ball already";
  shell::App& app = *shared_app();
  ball::start_native_ball(app::ball_routines());
  ASSERT_TRUE(wait_until([] { return ball::BALL_HWND.load() != nullptr; }));
  HWND ball = ball::BALL_HWND.load();
  move_to({5, 5});
  show(ball);

  // Searches on the loop for `limit`; true when the search ended, false when it hung.
  const auto search_while = [&](auto gesture) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([&app, ended] {
      shell::run_on_loop(app, [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) chat::find_chat_window();
      });
      *ended = true;
    }).detach();
    gesture();
    return wait_until([&] { return ended->load(); }, std::chrono::seconds(10));
  };

  ASSERT_TRUE(search_while([&] {
    move_to(center_of(ball));
    wait_until([] { return ball::ball_look().alpha == ball::kAlphaHover; });
  })) << "hovering the ball froze the event loop";
  EXPECT_TRUE(wait_until([&] { return shell::window_exists(app, "float"); }, std::chrono::seconds(10)))
      << "the hover builds the hidden panel";

  ASSERT_TRUE(search_while([&] {
    mouse(MOUSEEVENTF_LEFTDOWN);
    wait_until([] { return ball::ball_look().alpha == ball::kAlphaPressed; });
    mouse(MOUSEEVENTF_LEFTUP);
    wait_until([] { return ball::ball_look().alpha == ball::kAlphaHover; });
  })) << "clicking the ball froze the event loop";
  EXPECT_TRUE(wait_until([&] { return shell::window_exists(app, "login"); }, std::chrono::seconds(10)))
      << "logged out, the click opens the log-in window";
  move_to({5, 5});
  hide(ball);
}

TEST(Ball, DragMovesItAndIsNoClick) {
  HWND ball = start_ball();
  ASSERT_NE(ball, nullptr);
  show(ball);
  const RECT start = rect_of(ball);
  const POINT grip = center_of(ball);
  const int opened = g_opened.load();

  // The button's messages are posted: a button pressed through SendInput is unknown to the X
  // server here, which then takes the capture away at the next pointer motion.
  const auto drag_to = [&](POINT at) {
    SetCursorPos(at.x, at.y);
    PostMessageW(ball, WM_MOUSEMOVE, MK_LBUTTON, 0);
  };
  SetCursorPos(grip.x, grip.y);
  PostMessageW(ball, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ASSERT_TRUE(wait_until([] { return ball::ball_look().alpha == ball::kAlphaPressed; }));
  drag_to({grip.x + 3, grip.y - 3});
  Sleep(200);
  EXPECT_EQ(rect_of(ball).left, start.left) << "3 pixels of slack";
  drag_to({grip.x - 200, grip.y - 300});
  ASSERT_TRUE(wait_until([&] { return rect_of(ball).left == start.left - 200; }));
  EXPECT_EQ(rect_of(ball).top, start.top - 300);
  drag_to({grip.x - 190, grip.y - 301});
  ASSERT_TRUE(wait_until([&] { return rect_of(ball).left == start.left - 190; })) << "every move follows";
  PostMessageW(ball, WM_LBUTTONUP, 0, 0);
  ASSERT_TRUE(wait_until([] { return ball::ball_look().alpha != ball::kAlphaPressed; }));
  Sleep(100);
  EXPECT_EQ(g_opened.load(), opened) << "a drag is no click";
  EXPECT_EQ(rect_of(ball).right - rect_of(ball).left, 100);
  EXPECT_EQ(rect_of(ball).top, start.top - 301);

  // The dragged-to place is kept by the next show; a ball outside every monitor comes home.
  hide(ball);
  show(ball);
  EXPECT_EQ(rect_of(ball).left, start.left - 190);
  hide(ball);
  SetWindowPos(ball, nullptr, 1250, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  show(ball);
  EXPECT_EQ(rect_of(ball).left, 1250) << "a ball half on a monitor stays";
  hide(ball);
  SetWindowPos(ball, nullptr, 5000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  show(ball);
  EXPECT_EQ(rect_of(ball).left, home().x);
  EXPECT_EQ(rect_of(ball).top, home().y);
  hide(ball);
  move_to({5, 5});
}

}  // namespace
