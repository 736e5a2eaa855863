// The floating panel window's life on real Win32: pre-warm, show with and without focus and its
// waits, the unload of its web view 300 s after the collapse (and what keeps it), the rebuild on
// the next show, the window page commands, the switch to the logged-out UI and the log-in window.
#include <windows.h>

#include <gtest/gtest.h>

#include "wine/capture.h"
#include "wine/panel_fixture.h"
#include "docking/panel_flags.h"
#include "webui/float_window.h"
#include "app/states.h"
#include "app/screen_switch.h"

namespace {

using namespace std::chrono_literals;
using panel_test::World;
using testing_support::StderrCapture;

// SetUp runs once per test, not once per case, so the tests that loop over cases which leave state
// behind call reset() and log_in() themselves at the end of a case. Work the program puts on a
// thread waits in w.threads until run_all(), which lets a test look at the state between the
// request and its effect. Waiting is measured on w.time, whose on_sleep hook lets a test step in
// part-way through a countdown.
class PanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w.reset();
    w.log_in();
  }
  void TearDown() override { w.reset(); }
  // A reference to one world shared by all these tests: whatever a test leaves set would meet the
  // next one, hence the reset at both ends.
  World& w = panel_test::world();
};

TEST_F(PanelWindow, PrewarmBuildsHiddenOnceAndTheShowFindsIt) {
  StderrCapture err;
  app::ensure_main_window();
  app::ensure_main_window();  // claimed already: no second pre-warm
  // Two calls, one queued thread: the claim is taken by the call itself, before the thread has
  // run.
  EXPECT_EQ(w.threads.size(), 1u);
  w.threads.run_all();
  ASSERT_TRUE(w.float_exists());
  EXPECT_FALSE(w.float_visible());
  app::ensure_main_window();  // exists: nothing to do
  EXPECT_EQ(w.threads.size(), 0u);

  app::show_main_ui(*w.app, false);
  w.threads.run_all();
  EXPECT_TRUE(w.float_visible());
  // Still the single build of the pre-warm, so the show took the existing window over.
  EXPECT_EQ(w.builds, 1);
  const std::string log = err.text();
  EXPECT_NE(log.find("[float] 主界面已预热（隐藏待命，展开零等待）"), std::string::npos) << log;
  EXPECT_NE(log.find("ms 取到已存在的窗口（预热命中）"), std::string::npos) << log;
  EXPECT_NE(log.find("ms 建窗结束（耗时 "), std::string::npos) << log;
}

// A page that stays silent must not hold the window back for ever. The limit depends on focus: 800
// ms without it and 4000 ms with it, while a ready page costs no wait. The 150 ms of slack makes
// the first case pass from 800 ms up to, but not including, 950 ms.
TEST_F(PanelWindow, ShowWaitsForThePageOnlySoLong) {
  struct Case {
    const char* name;
    bool focus;
    bool ready;
    std::chrono::milliseconds wait;
    const char* line;
  };
  const Case cases[] = {
      {"no focus, page silent", false, false, 800ms, "内容就绪=false"},
      {"focus, page silent", true, false, 4000ms, "内容就绪=false"},
      {"page ready", true, true, 0ms, "内容就绪=true"},
  };
  w.prewarm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture err;
    webui::UI_READY = c.ready;
    const auto before = w.time.elapsed();
    // Called directly instead of through a queued thread, so the time between the two readings
    // belongs to this show alone.
    webui::show_main_window_worker(*w.app, c.focus);
    // The page wait, then at most a few short steps of finding and raising the window.
    const auto waited = w.time.elapsed() - before;
    EXPECT_GE(waited, c.wait);
    EXPECT_LT(waited, c.wait + 150ms);
    EXPECT_NE(err.text().find(c.line), std::string::npos) << err.text();
    EXPECT_TRUE(w.float_visible());
    // Hidden again so that the next case's visibility check proves its own show.
    shell::hide_window(*w.app, "float");
  }
}

// The window is destroyed only if the panel is still collapsed, still hidden and not asked for
// again when the countdown ends. Each row after the first breaks one of these conditions and
// expects the window to survive with no trim.
TEST_F(PanelWindow, UnloadAfterTheCollapseAndWhatKeepsTheWindow) {
  struct Case {
    const char* name;
    bool collapsed;
    bool visible;
    std::optional<std::chrono::milliseconds> show_at;  // a show request during the countdown
    bool destroyed;
  };
  const Case cases[] = {
      {"collapsed and hidden for 300 s", true, false, std::nullopt, true},
      {"a show at 100 s", true, false, 100s, false},
      {"a show half a second before the end", true, false, 299500ms, false},
      {"hidden because no chat window exists: not collapsed", false, false, std::nullopt, false},
      {"collapsed but shown again by the shell", true, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StderrCapture err;
    w.prewarm();
    ASSERT_TRUE(w.float_exists());
    webui::UI_READY = true;
    w.state<docking::BallState>().value = c.collapsed;
    if (c.visible) shell::show_window(*w.app, "float");
    bool shown = false;
    const auto start = w.time.elapsed();
    // Plays the user's show in the middle of the countdown: it acts at the first sleep at or past
    // show_at, for example 299.5 s into the 300 s. The flag is set before the call, so later
    // sleeps, including those the show itself may cause, ask for no second show.
    w.time.on_sleep = [&](std::chrono::milliseconds now) {
      if (c.show_at && !shown && now - start >= *c.show_at) {
        shown = true;
        app::show_main_ui(*w.app, false);
      }
    };
    app::schedule_main_window_unload(*w.app);
    app::schedule_main_window_unload(*w.app);  // one countdown at a time
    ASSERT_EQ(w.threads.size(), 1u);
    EXPECT_TRUE(webui::UNLOAD_PENDING);
    w.threads.run_all();
    // The hook holds references to this case's locals, so it must be gone before they are.
    w.time.on_sleep = nullptr;

    EXPECT_EQ(!w.float_exists(), c.destroyed);
    EXPECT_FALSE(webui::UNLOAD_PENDING) << "cleared on every way out";
    // It was set to true above, so it falls only together with the web view; a kept window keeps
    // its ready page.
    EXPECT_EQ(webui::UI_READY.load(), !c.destroyed);
    const bool logged = err.text().find("[float] 已卸载主界面 webview（常驻内存回到十几 MB 量级）") != std::string::npos;
    EXPECT_EQ(logged, c.destroyed);
    if (c.destroyed) {
      // A lower bound of 316.5 s in all: the trims are spread over the time after the destroy, not
      // done at once.
      EXPECT_GE(w.time.elapsed() - start, 300s + 16500ms) << "countdown and the three trims";
      EXPECT_EQ(w.trims, 3) << "collapsed all along";
    } else {
      EXPECT_EQ(w.trims, 0);
    }
    if (c.show_at) EXPECT_TRUE(w.float_visible()) << "the show went through";
    w.reset();
    w.log_in();
  }
}

// After an unload the window must come back through the ordinary open, and the finished countdown
// must have released its claim so that the next collapse can start another.
TEST_F(PanelWindow, TheShowAfterAnUnloadRebuilds) {
  StderrCapture err;
  w.prewarm();
  w.state<docking::BallState>().value = true;
  app::schedule_main_window_unload(*w.app);
  w.threads.run_all();
  ASSERT_FALSE(w.float_exists());

  app::open_main_ui(*w.app);
  w.threads.run_all();
  EXPECT_TRUE(w.float_visible());
  // One build by the pre-warm and one by this open.
  EXPECT_EQ(w.builds, 2);
  EXPECT_FALSE(w.state<docking::BallState>().value);
  EXPECT_NE(err.text().find("[float] 主界面已重建（之前为省内存卸载过）"), std::string::npos) << err.text();

  // A fresh countdown after the earlier one ended.
  w.state<docking::BallState>().value = true;
  shell::hide_window(*w.app, "float");
  app::schedule_main_window_unload(*w.app);
  // run_all() had emptied the queue, so this one thread is the new countdown.
  EXPECT_EQ(w.threads.size(), 1u);
}

// Each trim depends on the panel still being collapsed at that moment, not only on its state when
// the countdown ended.
TEST_F(PanelWindow, TrimsStopWhenThePanelComesBack) {
  w.prewarm();
  w.state<docking::BallState>().value = true;
  app::schedule_main_window_unload(*w.app);
  // Back in view between the first and the second trim.
  const auto start = w.time.elapsed();
  w.time.on_sleep = [&](std::chrono::milliseconds now) {
    // Clears the collapsed flag from 303 s on. The first trim is done by then and the remaining
    // two must be skipped, which leaves a count of 1 instead of 3.
    if (now - start >= 300s + 3000ms && w.state<docking::BallState>().value) {
      w.state<docking::BallState>().value = false;
    }
  };
  w.threads.run_all();
  EXPECT_EQ(w.trims, 1);
}

// A show that meets a build in progress must wait for that window, because building its own would
// give two panels.
TEST_F(PanelWindow, AShowWhileAPrewarmBuildsWaitsForIt) {
  StderrCapture err;
  webui::FLOAT_BUILDING = true;  // a pre-warm is under way on another thread
  w.time.on_sleep = [&](std::chrono::milliseconds) {
    static int sleeps = 0;
    if (++sleeps == 3) {
      // Stands in for the other thread, which finishes at the third sleep. The window is built
      // before the claim is released, so the waiting show never finds a free claim without a
      // window. This direct shell call does not count in w.builds, so the 0 expected below means
      // the show itself built nothing.
      shell::build_window(*w.app, webui::float_window_options());
      webui::FLOAT_BUILDING = false;
    }
  };
  webui::show_main_window_worker(*w.app, false);
  w.time.on_sleep = nullptr;
  EXPECT_EQ(w.builds, 0) << "no second build";
  EXPECT_TRUE(w.float_visible());
  EXPECT_NE(err.text().find("取到已存在的窗口（预热命中）"), std::string::npos) << err.text();
}

// Nothing releases the claim here, as if the building thread had hung. The show waits at least 2 s
// for it and then builds the window itself, so a stuck claim delays the panel but cannot keep it
// away.
TEST_F(PanelWindow, AShowBuildsAfterTwoSecondsOfAStuckClaim) {
  webui::FLOAT_BUILDING = true;
  const auto before = w.time.elapsed();
  webui::show_main_window_worker(*w.app, false);
  EXPECT_GE(w.time.elapsed() - before, 2000ms);
  EXPECT_EQ(w.builds, 1);
  EXPECT_TRUE(w.float_visible());
}

// Both claims are taken before their thread starts, so a refused start has to undo them. The
// second half proves it by use: with threads allowed again, the same two calls queue one pre-warm
// and one countdown.
TEST_F(PanelWindow, ThreadsThatCannotStartGiveTheirClaimBack) {
  w.threads.refuse = true;
  app::ensure_main_window();
  EXPECT_FALSE(webui::FLOAT_BUILDING) << "a claim without a thread would block every later pre-warm";
  w.state<docking::BallState>().value = true;
  app::schedule_main_window_unload(*w.app);
  EXPECT_FALSE(webui::UNLOAD_PENDING) << "a countdown without a thread would block every later one";

  w.threads.refuse = false;
  app::ensure_main_window();
  app::schedule_main_window_unload(*w.app);
  EXPECT_EQ(w.threads.size(), 2u);
}

// Both page commands collapse the panel into the ball and start the unload countdown; neither
// closes the window.
TEST_F(PanelWindow, CollapseCommandsFromThePanel) {
  for (const char* command : {"close_window", "minimize_window"}) {
    SCOPED_TRACE(command);
    w.prewarm();
    shell::show_window(*w.app, "float");
    // These three are set to the opposite of what is expected afterwards, so each check shows a
    // change. The handle is a made-up value that only has to differ from null.
    w.state<docking::ManualShowState>().value = true;
    docking::COLLAPSED_BY_SNAP = true;
    chat::LAST_DOCKED_CHAT_HWND = reinterpret_cast<HWND>(0x1234);

    const shell::PageReply r = w.call("float", command);
    EXPECT_TRUE(r.resolved);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_TRUE(w.float_exists()) << "hidden, never closed";
    EXPECT_FALSE(w.float_visible());
    EXPECT_TRUE(w.state<docking::BallState>().value);
    EXPECT_FALSE(w.state<docking::ManualShowState>().value);
    EXPECT_FALSE(docking::COLLAPSED_BY_SNAP) << "collapsed by the user: docking must not restore it";
    EXPECT_EQ(chat::LAST_DOCKED_CHAT_HWND.load(), nullptr);
    EXPECT_EQ(w.ball_shows, 1);
    EXPECT_TRUE(webui::UNLOAD_PENDING);
    // The next command again expects exactly one ball show and a countdown of its own, so nothing
    // may carry over.
    w.reset();
    w.log_in();
  }
}

// The three messages enter at different stages: by default Windows turns Alt+F4 into the SC_CLOSE
// system command, and that into WM_CLOSE. Each is posted on its own to show that the window
// collapses wherever the chain begins.
TEST_F(PanelWindow, TheSystemsCloseCollapsesThePanelToo) {
  struct Case { const char* name; UINT msg; WPARAM wp; LPARAM lp; };
  const Case cases[] = {
      {"Alt+F4", WM_SYSKEYDOWN, VK_F4, LPARAM{1} << 29},  // bit 29: Alt is held
      {"the system menu's Close", WM_SYSCOMMAND, SC_CLOSE, 0},
      {"a close message", WM_CLOSE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.prewarm();
    shell::show_window(*w.app, "float");
    webui::UI_READY = true;
    w.state<docking::ManualShowState>().value = true;
    docking::COLLAPSED_BY_SNAP = true;
    chat::LAST_DOCKED_CHAT_HWND = reinterpret_cast<HWND>(0x1234);

    PostMessageW(w.float_hwnd(), c.msg, c.wp, c.lp);
    // A posted message is handled later on the window's own thread, so the test has to wait for
    // the collapse before it looks at the rest.
    ASSERT_TRUE(testing_support::wait_until([&] { return w.state<docking::BallState>().value.load(); }));
    EXPECT_TRUE(w.float_exists()) << "hidden, never closed";
    EXPECT_FALSE(w.float_visible());
    EXPECT_TRUE(webui::UI_READY) << "the page lives on";
    EXPECT_FALSE(w.state<docking::ManualShowState>().value);
    EXPECT_FALSE(docking::COLLAPSED_BY_SNAP);
    EXPECT_EQ(chat::LAST_DOCKED_CHAT_HWND.load(), nullptr);
    EXPECT_EQ(w.ball_shows, 1);
    EXPECT_TRUE(webui::UNLOAD_PENDING);
    w.reset();
    w.log_in();
  }
}

// The ready flag must follow the window's real destruction and not one particular function. The
// second case goes round the shell's own destroy for that reason.
TEST_F(PanelWindow, ThePagesReadinessGoesWithItsWebViewWhateverDestroysIt) {
  struct Case { const char* name; void (*destroy)(World&); };
  const Case cases[] = {
      {"the shell's destroy", [](World& w) { shell::destroy_window(*w.app, "float"); }},
      {"DestroyWindow on the loop", [](World& w) {
         HWND h = w.float_hwnd();
         // Windows lets only the thread that created a window destroy it, so the call has to run
         // on the loop.
         shell::run_on_loop(*w.app, [h] { DestroyWindow(h); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.prewarm();
    webui::UI_READY = true;
    c.destroy(w);
    ASSERT_FALSE(w.float_exists());
    EXPECT_FALSE(webui::UI_READY) << "the next page must report ready again before a show trusts it";
  }
}

// If the window cannot be destroyed, both unload paths leave it hidden and log the reason; the two
// messages differ slightly, so a log shows which path failed.
TEST_F(PanelWindow, AnUnloadThatFailsSaysWhy) {
  struct Case { const char* name; void (*unload)(World&); const char* line; };
  const Case cases[] = {
      {"300 s after the collapse",
       [](World& w) {
         w.state<docking::BallState>().value = true;
         app::schedule_main_window_unload(*w.app);
         w.threads.run_all();
       },
       "[float] 卸载主界面失败（保持隐藏，不影响使用）: "},
      {"the switch to the logged-out UI", [](World& w) { app::enter_logged_out_ui(*w.app); },
       "[float] 卸载主界面失败（保持隐藏）: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.prewarm();
    StderrCapture err;
    std::string why;
    {
      // Destroying fails while this object lives. The inner block ends before the reset below,
      // which can then remove the window again.
      testing_support::DestroyRefused refused(*w.app);
      // A trial destroy fetches the exact error text, so the log can be compared with the real
      // reason instead of a copy written into the test.
      why = shell::destroy_window(*w.app, "float").error.value_or("");
      ASSERT_FALSE(why.empty());
      c.unload(w);
    }
    EXPECT_TRUE(w.float_exists()) << "kept, hidden";
    EXPECT_FALSE(w.float_visible());
    EXPECT_NE(err.text().find(c.line + why + "\n"), std::string::npos) << err.text();
    w.reset();
    w.log_in();
  }
}

// Closing the log-in window takes the ball away only when nobody is logged in. For a logged-in
// user with a collapsed panel the ball is the way back to it, so it has to stay.
TEST_F(PanelWindow, ClosingTheLogInWindowKeepsTheBallOfACollapsedPanel) {
  struct Case {
    const char* name;
    bool logged_in;
    int ball_hides;
  };
  const Case cases[] = {
      {"logged in, panel in the ball: the ball stays", true, 0},
      {"logged out: the ball goes", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
    shell::show_window(*w.app, "login");
    if (c.logged_in) w.log_in(); else w.log_out();
    w.state<docking::BallState>().value = true;
    // Zeroed after the log-in or log-out above, so that only hides caused by close_window are
    // counted.
    w.ball_hides = 0;

    EXPECT_TRUE(w.call("login", "close_window").resolved);
    EXPECT_EQ(shell::window_visible(*w.app, "login"), false);
    EXPECT_TRUE(w.state<docking::BallState>().value) << "left as it is";
    EXPECT_EQ(w.ball_hides, c.ball_hides);
    // No log_in() afterwards, since each case chooses its own session state.
    w.reset();
  }
}

// The page command and the program's own open must have the same effect. Flags, generation and
// ball change during the call itself and are checked before run_all(); only the window waits for
// the queued thread.
TEST_F(PanelWindow, RestoreAndOpenBringThePanelBack) {
  for (const bool by_command : {true, false}) {
    SCOPED_TRACE(by_command ? "restore_float" : "open_main_ui");
    w.prewarm();
    w.state<docking::BallState>().value = true;
    docking::COLLAPSED_BY_SNAP = true;
    docking::CHAT_HIDDEN_NOTED = true;
    // Read beforehand because the generation has to grow: a countdown that started under an older
    // value can tell that a show came in between.
    const uint64_t generation = webui::SHOW_GENERATION;
    if (by_command) {
      EXPECT_TRUE(w.call("float", "restore_float").resolved);
    } else {
      app::open_main_ui(*w.app);
    }
    EXPECT_GT(webui::SHOW_GENERATION.load(), generation) << "a pending unload gives up";
    EXPECT_FALSE(w.state<docking::BallState>().value);
    EXPECT_TRUE(w.state<docking::ManualShowState>().value);
    EXPECT_FALSE(docking::COLLAPSED_BY_SNAP);
    EXPECT_FALSE(docking::CHAT_HIDDEN_NOTED);
    EXPECT_EQ(w.ball_hides, 1);
    w.threads.run_all();
    EXPECT_TRUE(w.float_visible());
    w.reset();
    w.log_in();
  }
}

// Without a session the open leads to the log-in window and leaves the docking state alone. The
// ball flag is set first so that an unwanted clearing would show.
TEST_F(PanelWindow, OpenWhileLoggedOutShowsTheLogInAndChangesNoFlag) {
  StderrCapture err;
  w.log_out();
  w.state<docking::BallState>().value = true;
  app::open_main_ui(*w.app);
  EXPECT_TRUE(w.state<docking::BallState>().value);
  EXPECT_FALSE(w.state<docking::ManualShowState>().value);
  EXPECT_TRUE(docking::CHAT_HIDDEN_NOTED);
  EXPECT_EQ(w.ball_hides, 0);
  EXPECT_NE(err.text().find("[auth] login 窗口不存在，动态重建"), std::string::npos);
  // The rebuild is logged during the call, but the log-in window appears only once its thread has
  // run.
  w.threads.run_all();
  EXPECT_EQ(shell::window_visible(*w.app, "login"), true);
  EXPECT_FALSE(w.float_exists());
}

// Logging out destroys the panel at once, without a countdown, and its ready flag goes with it.
TEST_F(PanelWindow, LoggingOutRemovesThePanelAndShowsTheLogIn) {
  StderrCapture err;
  w.prewarm();
  webui::UI_READY = true;
  app::enter_logged_out_ui(*w.app);
  EXPECT_FALSE(w.float_exists());
  EXPECT_FALSE(webui::UI_READY);
  EXPECT_EQ(w.ball_hides, 1);
  EXPECT_NE(err.text().find("[float] 切登录态：已卸载主界面 webview"), std::string::npos);
  w.threads.run_all();
  EXPECT_EQ(shell::window_visible(*w.app, "login"), true);

  // Without a panel only the ball and the log-in window are touched.
  webui::UI_READY = true;
  // The flag serves as a marker here: with no panel to destroy it must stay true, while the ball
  // is hidden a second time.
  app::enter_logged_out_ui(*w.app);
  EXPECT_TRUE(webui::UI_READY);
  EXPECT_EQ(w.ball_hides, 2);
}

// Showing a window that is both hidden and minimised is not enough, since it would come back as an
// icon; it has to be restored and brought to the front as well.
TEST_F(PanelWindow, AHiddenMinimisedLogInWindowIsShownAgain) {
  ASSERT_EQ(shell::build_window(*w.app, webui::login_window_options()), std::nullopt);
  HWND login = static_cast<HWND>(shell::window_native_handle(*w.app, "login"));
  ShowWindow(login, SW_MINIMIZE);
  // Hiding comes second: the window keeps its minimised state while hidden, which gives the
  // combination under test.
  ShowWindow(login, SW_HIDE);
  app::show_login_window(*w.app);
  EXPECT_TRUE(IsWindowVisible(login));
  EXPECT_FALSE(IsIconic(login));
  EXPECT_EQ(w.threads.size(), 0u) << "reused, not rebuilt";
  EXPECT_EQ(GetForegroundWindow(), login);
}

// The real window style and the program's own flag are checked together, because they must not
// drift apart.
TEST_F(PanelWindow, PinningTheWindow) {
  w.prewarm();
  HWND panel = w.float_hwnd();
  EXPECT_TRUE(w.call("float", "toggle_always_on_top", {{"on", true}}).resolved);
  EXPECT_TRUE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(w.state<docking::TopmostState>().value);
  EXPECT_TRUE(w.call("float", "toggle_always_on_top", {{"on", false}}).resolved);
  EXPECT_FALSE(GetWindowLongPtrW(panel, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(w.state<docking::TopmostState>().value);

  // A wrongly named argument makes the call fail instead of counting as some default, and the pin
  // state stays as it was.
  const shell::PageReply wrong = w.call("float", "toggle_always_on_top", {{"alwaysOnTop", true}});
  EXPECT_FALSE(wrong.resolved);
  EXPECT_FALSE(w.state<docking::TopmostState>().value);
}

// In native mode the pre-warm, the unload and the show of the web window all do nothing. The
// collapsed flag is set so that the countdown is not skipped merely because the panel is open.
TEST_F(PanelWindow, NativeModeLeavesTheWebWindowAlone) {
  app::NATIVE_UI_MODE = true;
  app::ensure_main_window();
  w.state<docking::BallState>().value = true;
  app::schedule_main_window_unload(*w.app);
  app::show_main_ui(*w.app, true);
  EXPECT_EQ(w.threads.size(), 0u);
  EXPECT_FALSE(w.float_exists());
}

}  // namespace
