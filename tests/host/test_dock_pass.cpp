// The docking loop's passes: which passes work and at what pace, and, for each situation of
// the flags and the desktop, what a pass does, which flags it writes and what it reads.
#include <gtest/gtest.h>

#include <string>

#include "docking/dock_pass.h"

namespace {

using chat::ChatWindowState;
using docking::LoopCounters;
using docking::PassDecision;
using docking::PassFlags;
using docking::PassStep;

TEST(DockPass, IdlePassesWorkEveryTwentiethAWakeAtOnce) {
  LoopCounters c;
  int worked = 0;
  for (int i = 0; i < 200; ++i) worked += docking::pass_works(c, false);
  EXPECT_EQ(worked, 10);
  EXPECT_EQ(c.pass, 200u);
  EXPECT_TRUE(docking::pass_works(c, true)) << "pass 201 after an event";
  EXPECT_FALSE(docking::pass_works(c, false));
}

TEST(DockPass, GracePassesAllWork) {
  LoopCounters c{100, 160, 0};
  int worked = 0;
  for (int i = 0; i < 60; ++i) worked += docking::pass_works(c, false);
  EXPECT_EQ(worked, 60) << "passes 101 to 160";
  EXPECT_FALSE(docking::pass_works(c, false)) << "161";
}

TEST(DockPass, PaceFollowsTheBackOff) {
  EXPECT_EQ(docking::pass_pause({0, 0, 0}).count(), 8);
  EXPECT_EQ(docking::pass_pause({0, 0, 1}).count(), 50);
  EXPECT_EQ(docking::pass_pause({0, 0, 10}).count(), 50);
}

// One situation: the flags, what the desktop answers, and what the pass must do.
struct Case {
  const char* name;
  PassFlags flags;
  ChatWindowState chat = ChatWindowState::Snappable;
  bool float_exists = true;
  bool own = false;
  bool ball_now = false;
  // Expected:
  PassStep step;
  bool forget = false;
  const char* reads = "";  // in order: f(loat exists), c(hat state), o(wn foreground), b(all now)
  std::optional<bool> noted = std::nullopt, collapsed = std::nullopt, ball = std::nullopt, manual = std::nullopt;
  uint32_t backoff = 0;
};

PassFlags flags(bool ball = false, bool collapsed = false, bool noted = false, bool manual = false) {
  PassFlags f;
  f.logged_in = true;
  f.ball = ball;
  f.collapsed_by_snap = collapsed;
  f.chat_hidden_noted = noted;
  f.manual = manual;
  return f;
}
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

constexpr auto Snap = ChatWindowState::Snappable;
constexpr auto Hidden = ChatWindowState::MinimisedOrHidden;
constexpr auto None = ChatWindowState::NotFound;

TEST(DockPass, WhatEachSituationDoes) {
  const LoopCounters before{500, 0, 3};
  const Case cases[] = {
      {"logged out: nothing, nothing read", logged_out(), Snap, true, false, false, PassStep::LoggedOut},
      {"docking off forgets the target", snap_off(false, false), Snap, true, false, false, PassStep::SnapOff, true},
      {"docking off while collapsed by docking: no restore", snap_off(true, true), Snap, true, false, false,
       PassStep::SnapOff, true},
      {"collapsed by docking, chat window back: restore", flags(true, true, true), Snap, true, false, false,
       PassStep::Restore, false, "c", false, false, false},
      {"collapsed by docking, chat window still hidden", flags(true, true, true), Hidden, true, false, false,
       PassStep::StayCollapsed, true, "c"},
      {"collapsed by the user: never restored, chat not even asked", flags(true, false), Snap, true, false, false,
       PassStep::StayCollapsed, true},
      {"no panel: pre-warm", flags(), Snap, false, false, false, PassStep::Prewarm, false, "f"},
      {"no panel after a failed pre-warm: wait", prewarm_backed_off(), Snap, false, false, false,
       PassStep::PrewarmDeferred, false, "f"},
      {"chat window minimised: collapse once", flags(), Hidden, true, false, false, PassStep::Collapse, true, "fcb",
       true, true, true, false},
      {"chat window minimised, already noted", flags(false, false, true), Hidden, true, false, false,
       PassStep::HiddenNoted, true, "fc", true},
      {"chat window minimised, the user collapsed meanwhile", flags(), Hidden, true, false, true,
       PassStep::HiddenNoted, true, "fcb", true},
      {"chat window minimised, panel shown by hand: stays", flags(false, false, false, true), Hidden, true, false,
       false, PassStep::HiddenManual, true, "fc", true},
      {"chat window minimised while the user works in the panel: still collapses", flags(), Hidden, true, true,
       false, PassStep::Collapse, true, "fcb", true, true, true, false},
      {"dockable: dock, re-arm, docking takes over", flags(false, false, true, true), Snap, true, false, false,
       PassStep::Dock, false, "fco", false, std::nullopt, std::nullopt, false},
      {"dockable but the user works in our window", flags(false, false, true, true), Snap, true, true, false,
       PassStep::OwnWindow, false, "fco", false, std::nullopt, std::nullopt, false, 4},
      {"no chat window: hide without the ball", flags(), None, true, false, false, PassStep::NoChat, true, "fco"},
      {"no chat window, shown by hand: stays", flags(false, false, false, true), None, true, false, false,
       PassStep::NoChatManual, true, "fco"},
      {"no chat window while the user works in our window", flags(), None, true, true, false, PassStep::OwnWindow,
       false, "fco", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reads;
    docking::PassReads r;
    r.float_exists = [&] { reads += 'f'; return c.float_exists; };
    r.chat_state = [&] { reads += 'c'; return c.chat; };
    r.foreground_is_own = [&] { reads += 'o'; return c.own; };
    r.ball_now = [&] { reads += 'b'; return c.ball_now; };
    const PassDecision d = docking::decide_pass(c.flags, before, r);
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.forget_docked, c.forget);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(d.chat_hidden_noted, c.noted);
    EXPECT_EQ(d.collapsed_by_snap, c.collapsed);
    EXPECT_EQ(d.ball, c.ball);
    EXPECT_EQ(d.manual, c.manual);
    EXPECT_EQ(d.counters.backoff, c.backoff);
    EXPECT_EQ(d.counters.grace, c.step == PassStep::OwnWindow ? 560u : 0u);
    EXPECT_EQ(d.counters.pass, 500u);
  }
}

TEST(DockPass, BackOffWhileInOurWindowStopsAtTen) {
  docking::PassReads r;
  r.float_exists = [] { return true; };
  r.chat_state = [] { return ChatWindowState::Snappable; };
  r.foreground_is_own = [] { return true; };
  r.ball_now = [] { return false; };
  LoopCounters c;
  for (int i = 0; i < 15; ++i) c = docking::decide_pass(flags(), c, r).counters;
  EXPECT_EQ(c.backoff, 10u);
}

TEST(DockPass, FailedPrewarmRetryDelays) {
  const std::pair<uint32_t, int> cases[] = {{0, 0}, {1, 2000}, {2, 4000}, {3, 8000}, {5, 32000}, {6, 60000},
                                            {7, 60000}, {4000000000u, 60000}};
  for (auto [failures, ms] : cases) {
    SCOPED_TRACE(failures);
    EXPECT_EQ(docking::prewarm_retry_delay(failures).count(), ms);
  }
}

}  // namespace
