// The docking loop's passes: which passes work and at what pace, and, for each situation of
// the flags and the desktop, what a pass does and in which order, and what it reads when.
#include <gtest/gtest.h>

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

// One situation: the flags, what the desktop and the late-read flags answer, and what the pass
// must do, in order.
struct Case {
  const char* name;
  PassFlags flags;
  ChatWindowState chat = ChatWindowState::Snappable;
  bool float_exists = true;
  bool manual = false;  // ManualShowState when the pass reads it
  bool noted = false;   // CHAT_HIDDEN_NOTED when the pass takes it
  bool own = false;
  bool ball_now = false;
  // Expected:
  PassStep step;
  std::vector<PassAction> actions;
  // In order: f(loat exists), c(hat state), m(anual), n(oted taken), b(all now), o(wn foreground).
  const char* reads = "";
  uint32_t backoff = 0;
};

PassFlags flags(bool ball = false, bool collapsed = false) {
  PassFlags f;
  f.logged_in = true;
  f.ball = ball;
  f.collapsed_by_snap = collapsed;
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

using A = PassAction;
const std::vector<PassAction> kCollapse{A::LogCollapse, A::ClearManual,        A::HideFloat,      A::ShowBall,
                                        A::SetBall,     A::SetCollapsedBySnap, A::ScheduleUnload, A::ForgetDocked};

TEST(DockPass, WhatEachSituationDoes) {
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
    EXPECT_EQ(d.counters.grace, c.step == PassStep::OwnWindow ? 560u : 0u);
    EXPECT_EQ(d.counters.pass, 500u);
  }
}

TEST(DockPass, BackOffWhileInOurWindowStopsAtTen) {
  docking::PassReads r;
  r.float_exists = [] { return true; };
  r.chat_state = [] { return ChatWindowState::Snappable; };
  r.manual_now = [] { return false; };
  r.take_chat_hidden_noted = [] { return true; };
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
