// The docking loop's passes: which passes work and at what pace, and, for each situation of
// the flags and the desktop, what a pass does and in which order, and what it reads when.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "docking/dock_pass.h"

namespace {

using chat::ChatWindowState;
using docking::LoopCounters;
using docking::PassAction;
using docking::PassDecision;
using docking::PassFlags;
using docking::PassStep;

// pass_works advances the counter itself, so each call is one pass; without a wake or a grace,
// those whose number divides by 20 work: 20, 40, up to 200, ten in all.
TEST(DockPass, IdlePassesWorkEveryTwentiethAWakeAtOnce) {
  LoopCounters c;
  int worked = 0;
  for (int i = 0; i < 200; ++i) worked += docking::pass_works(c, false);
  EXPECT_EQ(worked, 10);
  EXPECT_EQ(c.pass, 200u);
  EXPECT_TRUE(docking::pass_works(c, true)) << "pass 201 after an event";
  // A wake counts for its own pass only: 202 is idle again, and the rhythm of every twentieth is
  // not shifted.
  EXPECT_FALSE(docking::pass_works(c, false));
}

TEST(DockPass, GracePassesAllWork) {
  // The members are pass, grace and back-off. Grace is the number of the last pass that always
  // works, itself included, so 160 works and 161 does not.
  LoopCounters c{100, 160, 0};
  int worked = 0;
  for (int i = 0; i < 60; ++i) worked += docking::pass_works(c, false);
  EXPECT_EQ(worked, 60) << "passes 101 to 160";
  EXPECT_FALSE(docking::pass_works(c, false)) << "161";
}

// The look-up comes in as a callback so that the test can see whether it was made at all. In the
// first two rows it would answer true, yet the result must be false: nothing in front, or the chat
// window itself, is settled without asking. A missing chat window (0) does not suppress the
// question.
TEST(DockPass, OnlyAWindowInFrontOtherThanTheChatWindowIsAskedWhetherItIsOurs) {
  struct Case {
    const char* name;
    chat::WindowId front, chat;
    bool ours;  // what the process look-up would say
    bool own, asked;
  };
  const Case cases[] = {
      {"nothing in front", 0, 0x20, true, false, false},
      {"the chat window just found", 0x20, 0x20, true, false, false},
      {"one of our windows", 0x30, 0x20, true, true, true},
      {"another program's window", 0x40, 0x20, false, false, true},
      {"no chat window found, ours in front", 0x30, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    EXPECT_EQ(docking::foreground_is_own(c.front, c.chat,
                                         [&](chat::WindowId id) {
                                           asked = true;
                                           EXPECT_EQ(id, c.front);
                                           return c.ours;
                                         }),
              c.own);
    EXPECT_EQ(asked, c.asked);
  }
}

// Any back-off above zero gives the same slow pause: the pace goes from 8 ms to 50 ms and does not
// grow with the count.
TEST(DockPass, PaceFollowsTheBackOff) {
  EXPECT_EQ(docking::pass_pause({0, 0, 0}).count(), 8);
  EXPECT_EQ(docking::pass_pause({0, 0, 1}).count(), 50);
  EXPECT_EQ(docking::pass_pause({0, 0, 10}).count(), 50);
}

// One situation: the flags, what the desktop and the late-read flags answer, and what the pass
// must do, in order.
struct Case {
  const char* name;
  PassFlags flags;
  ChatWindowState chat = ChatWindowState::Snappable;
  // The rows below fill the struct by position: after the chat state come five booleans in this
  // order (panel exists, shown by hand, already noted, own window, ball now). A member inserted
  // among them would silently shift their meaning.
  bool float_exists = true;
  bool manual = false;  // ManualShowState when the pass reads it
  bool noted = false;   // CHAT_HIDDEN_NOTED when the pass takes it
  bool own = false;
  // Read during the pass, apart from flags.ball, which was taken before it; the two differ when
  // the user collapses the panel in between.
  bool ball_now = false;
  // Expected:
  PassStep step;
  // Compared as a whole list, so a change of order fails just like a missing action.
  std::vector<PassAction> actions;
  // In order: f(loat exists), c(hat state), m(anual), n(oted taken), b(all now), o(wn foreground).
  const char* reads = "";
  uint32_t backoff = 0;
};

// The everyday case of a logged-in user; the members not set here keep their defaults, and the
// helpers below each switch one of them off.
PassFlags flags(bool ball = false, bool collapsed = false) {
  PassFlags f;
  f.logged_in = true;
  f.ball = ball;
  f.collapsed_by_snap = collapsed;
  return f;
}
// A default PassFlags counts as logged out, so a pass given no flags does nothing.
PassFlags logged_out() { return PassFlags{}; }
PassFlags snap_off(bool ball, bool collapsed) {
  PassFlags f = flags(ball, collapsed);
  f.snap_on = false;
  return f;
}
PassFlags prewarm_backed_off() {
  PassFlags f = flags();
  f.prewarm_allowed = false;
  return f;
}

// The reads of a pass past the pre-warm: the panel exists, the chat window's state, nothing shown
// by hand, the disappearance already noted, and whether the window in front is ours.
docking::PassReads reads_of(ChatWindowState chat, std::function<bool()> own) {
  docking::PassReads r;
  r.float_exists = [] { return true; };
  // The state is captured by value, since the callback is used after this function has returned.
  r.chat_state = [chat] { return chat; };
  r.manual_now = [] { return false; };
  r.take_chat_hidden_noted = [] { return true; };
  r.ball_now = [] { return false; };
  r.foreground_is_own = std::move(own);
  return r;
}

constexpr auto Snap = ChatWindowState::Snappable;
constexpr auto Hidden = ChatWindowState::MinimisedOrHidden;
constexpr auto None = ChatWindowState::NotFound;

using A = PassAction;
// The panel is hidden and the ball shown before the ball and collapsed flags are set. The docked
// target is forgotten last.
const std::vector<PassAction> kCollapse{A::LogCollapse, A::ClearManual,        A::HideFloat,      A::ShowBall,
                                        A::SetBall,     A::SetCollapsedBySnap, A::ScheduleUnload, A::ForgetDocked};

// The count lets the loop sleep through idle passes in one go: from pass 0 the next that works is
// 20, so 19 are skipped. After a grace ending at 160 the next is 180, again 19. Near the top of
// the 32-bit counter, passes max - 2 to max are idle and the counter then wraps to 0, which
// divides by 20 and works.
TEST(DockPass, PassesWithoutWorkUpToTheNextWorkingOne) {
  const uint32_t max = std::numeric_limits<uint32_t>::max();
  struct Case {
    const char* name;
    LoopCounters counters;
    uint32_t idle;
  };
  const Case cases[] = {
      {"from the start: passes 1 to 19", {0, 0, 0}, 19},
      {"pass 20 is next", {19, 0, 0}, 0},
      {"after a working pass", {20, 0, 0}, 19},
      {"in grace every pass works", {100, 160, 0}, 0},
      {"the last pass of grace is next", {159, 160, 0}, 0},
      {"grace over", {160, 160, 0}, 19},
      {"before the counter wraps: pass 0 works", {max - 3, 0, 0}, 3},
      {"the counter wrapped", {0, 0, 0}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docking::passes_without_work(c.counters), c.idle);
  }
}

// Virtual time for the loop: sleeps and waits pass no real time; chat-window events at given
// instants raise the wake flag, cutting a wait short.
struct EventClock {
  std::vector<int64_t> events;  // ms, ascending
  size_t next_event = 0;
  int64_t now_ms = 0;
  int calls = 0;
  vel::Signal* wake = nullptr;

  void advance(int64_t d, bool cut_short) {
    // Counts the pauses of both kinds, by which the tests tell one long wait from many short ones.
    ++calls;
    const int64_t end = now_ms + d;
    // An event exactly at the end of a pause still falls within it; the plain loop below counts
    // the same way.
    if (next_event < events.size() && events[next_event] <= end) {
      while (next_event < events.size() && events[next_event] <= end) {
        // A wait stops at its first event and leaves later ones for the next pause. A plain sleep
        // runs its full length, takes all the events within it and raises the flag once.
        if (cut_short) {
          // Time never goes backwards, even for an event that lies before the present instant.
          now_ms = std::max(now_ms, events[next_event]);
          ++next_event;
          wake->raise();
          return;
        }
        ++next_event;
      }
      wake->raise();
    }
    now_ms = end;
  }
  // The three functions are the sleep, the time and the wait that a signal can cut short. They
  // capture this, so the EventClock must stay in place as long as the clock is used. The signal
  // handed to the wait is ignored: wake must already point to the one the loop waits on.
  vel::Clock clock() {
    return {[this](vel::Millis d) { advance(d.count(), false); },
            [this] { return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(now_ms); },
            [this](vel::Millis d, vel::Signal&) { advance(d.count(), true); }};
  }
};

// What a pass does to the counters: at the passes listed the user is in our window (grace and
// back-off), at the others the back-off ends.
void fake_pass(LoopCounters& c, const std::vector<uint32_t>& in_our_window) {
  // With 40 in the list, pass 40 sets the grace to 100 and the back-off to 1. Pass 41 therefore
  // comes after 50 ms instead of 8, works because of the grace and clears the back-off again.
  if (std::find(in_our_window.begin(), in_our_window.end(), c.pass) != in_our_window.end()) {
    c.grace = c.pass + 60;
    c.backoff = std::min<uint32_t>(c.backoff + 1, 10);
  } else {
    c.backoff = 0;
  }
}

// The loop as a pause before every single pass would run it: the passes that work.
std::vector<uint32_t> passes_of_a_plain_loop(const std::vector<int64_t>& events, int64_t until_ms,
                                             const std::vector<uint32_t>& in_our_window) {
  // The reference to compare with: it pauses before every pass and asks pass_works each time, with
  // no skipping ahead.
  std::vector<uint32_t> worked;
  LoopCounters c;
  int64_t now = 0;
  size_t next = 0;
  while (now < until_ms) {
    now += docking::pass_pause(c).count();
    // However many events fall in one pause, they wake just one pass.
    bool woken = false;
    while (next < events.size() && events[next] <= now) woken = true, ++next;
    if (docking::pass_works(c, woken)) {
      worked.push_back(c.pass);
      fake_pass(c, in_our_window);
    }
  }
  return worked;
}

// Sleeping ahead must not change which pass numbers work. With an event at 50 ms the plain loop
// ends its passes at 48 and 56 ms, so pass 7 is the woken one; the real loop, cut short at 50 ms
// in the middle of a long wait, has to arrive at the same number and still work pass 20
// afterwards.
TEST(DockPass, TheLoopSleepsThroughIdlePassesYetWorksTheSamePasses) {
  struct Case {
    const char* name;
    std::vector<int64_t> events;
    std::vector<uint32_t> in_our_window;
  };
  const Case cases[] = {
      {"no event", {}, {}},
      {"an event in an idle stretch", {50}, {}},
      {"two events in one stretch, one in the next", {51, 53, 300}, {}},
      {"events a pass apart", {100, 109, 118, 127}, {}},
      {"the user in our window, then grace at the slow pace", {}, {40}},
      {"an event during grace and after it", {700, 4000}, {40}},
  };
  const int64_t until = 6000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventClock time;
    time.events = c.events;
    vel::Signal wake;
    time.wake = &wake;
    const vel::Clock clock = time.clock();
    std::atomic<bool> stop{false};
    std::vector<uint32_t> worked;
    // The callback runs for working passes only and changes the loop's own counters, which set the
    // next pause and the length of the next idle stretch.
    docking::run_pass_loop(clock, wake, stop, [&](LoopCounters& counters) {
      worked.push_back(counters.pass);
      fake_pass(counters, c.in_our_window);
      if (time.now_ms >= until) stop = true;
    });
    const std::vector<uint32_t> plain = passes_of_a_plain_loop(c.events, until, c.in_our_window);
    // The last plain pass is left out of the comparison, because the two loops end differently:
    // one stops after a working pass at or past the limit, the other when its time runs out. The
    // check also keeps the range on the next line inside worked.
    ASSERT_GE(worked.size(), plain.size() - 1);
    EXPECT_EQ(std::vector<uint32_t>(worked.begin(), worked.begin() + static_cast<long>(plain.size() - 1)),
              std::vector<uint32_t>(plain.begin(), plain.end() - 1));
    if (c.events.empty() && c.in_our_window.empty()) {
      // In 6000 ms at 8 ms a pass there are 750 passes but only 37 working ones, so a pause for
      // each pass would far exceed this bound.
      EXPECT_LE(time.calls, static_cast<int>(worked.size()) + 1)
          << "idle, the loop pauses once per working pass, not twenty times";
    }
  }
}

TEST(DockPass, WhileTheUserStaysInOurWindowTheLoopWaitsForThemToLeave) {
  // The log-in window in front and no chat window for a minute, as after a start whose saved
  // session the server could not check; then the user leaves it, which the window's loss of the
  // activation reports as a wake.
  const int64_t leave = 60000;
  EventClock time;
  time.events = {leave};
  vel::Signal wake;
  time.wake = &wake;
  const vel::Clock clock = time.clock();
  // The answer depends on virtual time: the window in front is ours until the leave, and another
  // one from then on.
  const docking::PassReads r = reads_of(ChatWindowState::NotFound, [&] { return time.now_ms < leave; });
  std::atomic<bool> stop{false};
  std::vector<int64_t> worked_at;
  int pauses_in_our_window = 0;
  docking::run_pass_loop(clock, wake, stop, [&](LoopCounters& counters) {
    worked_at.push_back(time.now_ms);
    // Overwritten at each working pass before the leave, so it ends up as the number of pauses up
    // to the last of them.
    if (time.now_ms < leave) pauses_in_our_window = time.calls;
    // The decision's counters go back to the loop. The back-off they carry is what slows it to 50
    // ms a pass, and 20 such passes make the second between working ones.
    counters = docking::decide_pass(flags(), counters, r).counters;
    // The run goes on for 2 seconds after the leave, well past the 60 passes of 8 ms (480 ms) that
    // are counted below.
    if (time.now_ms >= leave + 2000) stop = true;
  });
  const auto first_after = std::find_if(worked_at.begin(), worked_at.end(), [&](int64_t t) { return t >= leave; });
  const auto passes_in_our_window = first_after - worked_at.begin();
  EXPECT_GE(passes_in_our_window, 59);
  EXPECT_LE(passes_in_our_window, 61) << "about once a second, where a pass every 50 ms made 1,200";
  EXPECT_LE(pauses_in_our_window, 2 * passes_in_our_window) << "one wait per working pass";
  // Has to come before first_after is dereferenced below.
  ASSERT_NE(first_after, worked_at.end());
  EXPECT_LE(*first_after - leave, 50) << "the user's leave is heard at once, at the slow pace";
  // The 60 passes after the leave all work, at the normal pace.
  const int64_t grace_end = *first_after + 60 * 8;
  // The pass that hears the leave counts as well, so it is 1 + 60 = 61.
  EXPECT_EQ(std::count_if(first_after, worked_at.end(), [&](int64_t t) { return t <= grace_end; }), 61);
}

TEST(DockPass, WhatEachSituationDoes) {
  // Pass 500 with a back-off of 3 from earlier passes: a row in our own window must raise it to 4,
  // and all the others must bring it to 0.
  const LoopCounters before{500, 0, 3};
  const Case cases[] = {
      {"logged out: nothing, nothing read", logged_out(), Snap, true, false, false, false, false, PassStep::LoggedOut,
       {}},
      {"docking off forgets the target", snap_off(false, false), Snap, true, false, false, false, false,
       PassStep::SnapOff, {A::ForgetDocked}},
      {"docking off while collapsed by docking: no restore", snap_off(true, true), Snap, true, false, false, false,
       false, PassStep::SnapOff, {A::ForgetDocked}},
      {"collapsed by docking, chat window back: restore, the ball away before the flag", flags(true, true), Snap,
       true, false, true, false, false, PassStep::Restore,
       {A::RearmChatHidden, A::ClearCollapsedBySnap, A::HideBall, A::ClearBall, A::ShowPanelQuietly}, "c"},
      {"collapsed by docking, chat window still hidden", flags(true, true), Hidden, true, false, true, false, false,
       PassStep::StayCollapsed, {A::ForgetDocked}, "c"},
      {"collapsed by the user: never restored, chat not even asked", flags(true, false), Snap, true, false, false,
       false, false, PassStep::StayCollapsed, {A::ForgetDocked}},
      {"no panel: pre-warm", flags(), Snap, false, false, false, false, false, PassStep::Prewarm, {A::Prewarm}, "f"},
      {"no panel after a failed pre-warm: wait", prewarm_backed_off(), Snap, false, false, false, false, false,
       PassStep::PrewarmDeferred, {}, "f"},
      {"chat window minimised: collapse once, the panel hidden before the flags say so", flags(), Hidden, true,
       false, false, false, false, PassStep::Collapse, kCollapse, "fcmnb"},
      {"chat window minimised, already noted (by this pass's taking of the flag)", flags(), Hidden, true, false,
       true, false, false, PassStep::HiddenNoted, {A::ForgetDocked}, "fcmn"},
      {"chat window minimised, the user collapsed meanwhile", flags(), Hidden, true, false, false, false, true,
       PassStep::HiddenNoted, {A::ForgetDocked}, "fcmnb"},
      {"chat window minimised, panel shown by hand (read after the search): stays", flags(), Hidden, true, true,
       false, false, false, PassStep::HiddenManual, {A::NoteChatHidden, A::ForgetDocked}, "fcm"},
      {"chat window minimised while the user works in the panel: still collapses", flags(), Hidden, true, false,
       false, true, false, PassStep::Collapse, kCollapse, "fcmnb"},
      {"dockable: re-arm, docking takes over, dock", flags(), Snap, true, true, true, false, false, PassStep::Dock,
       {A::RearmChatHidden, A::ClearManual, A::Dock}, "fcmo"},
      {"dockable but the user works in our window", flags(), Snap, true, true, true, true, false, PassStep::OwnWindow,
       {A::RearmChatHidden, A::ClearManual}, "fcmo", 4},
      {"no chat window: hide without the ball", flags(), None, true, false, false, false, false, PassStep::NoChat,
       {A::HideFloat, A::ScheduleUnload, A::ForgetDocked}, "fcmo"},
      {"no chat window, shown by hand: stays", flags(), None, true, true, false, false, false,
       PassStep::NoChatManual, {A::ForgetDocked}, "fcmo"},
      {"no chat window while the user works in our window", flags(), None, true, false, false, true, false,
       PassStep::OwnWindow, {}, "fcmo", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each callback adds its letter, so the text shows the order of the reads and also which were
    // not made. Two rows differ by this alone in an important way: for a panel shown by hand the
    // reads stop at "fcm", leaving the noted flag untaken, while otherwise the flag is taken
    // before the ball is looked at.
    std::string reads;
    docking::PassReads r;
    r.float_exists = [&] { reads += 'f'; return c.float_exists; };
    r.chat_state = [&] { reads += 'c'; return c.chat; };
    r.manual_now = [&] { reads += 'm'; return c.manual; };
    r.take_chat_hidden_noted = [&] { reads += 'n'; return c.noted; };
    r.ball_now = [&] { reads += 'b'; return c.ball_now; };
    r.foreground_is_own = [&] { reads += 'o'; return c.own; };
    const PassDecision d = docking::decide_pass(c.flags, before, r);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.actions, c.actions);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(d.counters.backoff, c.backoff);
    // The pass before found the user in our window (back-off 3): a pass that finds them gone
    // opens the grace of the 60 passes after it; one that finds them still there keeps none.
    EXPECT_EQ(d.counters.grace, c.step == PassStep::OwnWindow ? 500u : 560u);
    EXPECT_EQ(d.counters.pass, 500u);
  }
}

// A grace of 60 passes starts only when the back-off was above zero and the user is now elsewhere:
// 500 + 60 = 560. With no back-off the old value stays, whether 0 or a running 520. In our window
// the grace is set to the current pass, which ends it, as only passes up to that number are
// covered.
TEST(DockPass, TheGraceOpensOnlyWhenTheUserLeavesOurWindow) {
  bool own = false;
  // own is captured by reference, so this one set of reads serves all the rows, each setting own
  // before its pass.
  const docking::PassReads r = reads_of(ChatWindowState::Snappable, [&] { return own; });
  struct Case {
    const char* name;
    LoopCounters before;
    bool own;
    uint32_t grace;
  };
  const Case cases[] = {
      {"docked, the user elsewhere all along", {500, 0, 0}, false, 0},
      {"docked, a grace still running", {500, 520, 0}, false, 520},
      {"the user just left our window", {500, 0, 4}, false, 560},
      {"the user comes into our window", {500, 0, 0}, true, 500},
      {"back in our window during a grace: it ends", {500, 520, 0}, true, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    own = c.own;
    EXPECT_EQ(docking::decide_pass(flags(), c.before, r).counters.grace, c.grace);
  }
}

TEST(DockPass, BackOffWhileInOurWindowStopsAtTen) {
  const docking::PassReads r = reads_of(ChatWindowState::Snappable, [] { return true; });
  LoopCounters c;
  // Each decision feeds the next, adding one to the back-off up to pass ten; the other five leave
  // it there.
  for (int i = 0; i < 15; ++i) c = docking::decide_pass(flags(), c, r).counters;
  EXPECT_EQ(c.backoff, 10u);
}

TEST(DockPass, FailedPrewarmRetryDelays) {
  // The delay starts at 2 seconds and doubles: 5 failures give 32 seconds, and 6 would give 64, so
  // the limit of 60 takes over. The last row guards the arithmetic: doubling or shifting by a
  // count of four billion without a bound would overflow long before the limit could be applied.
  const std::pair<uint32_t, int> cases[] = {{0, 0}, {1, 2000}, {2, 4000}, {3, 8000}, {5, 32000}, {6, 60000},
                                            {7, 60000}, {4000000000u, 60000}};
  for (auto [failures, ms] : cases) {
    SCOPED_TRACE(failures);
    EXPECT_EQ(docking::prewarm_retry_delay(failures).count(), ms);
  }
}

}  // namespace
