// What a window event asks of docking: which events the hook's thread follows by moving the panel
// at once, which wake the docking pass, which it ignores, and when a follow hands over to the pass.
#include <gtest/gtest.h>

#include "docking/chat_event_hook.h"

namespace {

using docking::ChatEvent;
using docking::ChatEventReaction;
using docking::FollowState;

// The values just have to differ from one another and from 0, which stands for no window.
constexpr chat::WindowId kDocked = 0x100, kFollowed = 0x200, kOtherChat = 0x300, kStranger = 0x400;
constexpr uint32_t kMove = docking::kEventLocationChange;
constexpr uint32_t kMinimise = docking::kEventMinimizeStart;
// Stands for an event that is neither a move nor the start of a minimise: it wakes the pass even
// for the docked window.
constexpr uint32_t kShow = 0x8002;

// The state in which a move of the docked window is followed at once. The rows below spoil one
// condition at a time through with(), and the same move then wakes the pass instead.
FollowState following() { return {kDocked, true, true, false}; }
// Takes the state by value, so the caller's copy is unchanged and the docked window is carried
// over.
FollowState with(FollowState s, bool logged_in, bool snap_on, bool ball) {
  s.logged_in = logged_in;
  s.snap_on = snap_on;
  s.ball = ball;
  return s;
}

// Reactions are tested together with their cost. The docked window and the finder's window are
// recognised by their handles, and events for a part, a child or no window are dropped first. The
// process is asked about just for some other window, where the answer decides between waking and
// ignoring.
TEST(ChatEventHook, WhatEachEventAsks) {
  struct Case {
    const char* name;
    ChatEvent event;
    FollowState follow;
    ChatEventReaction reaction;
    // Whether the process callback may run for this event. A true where false is expected means a
    // look-up that could have been avoided.
    bool process_asked;
  };
  const Case cases[] = {
      {"the docked chat window moves: followed here", {kMove, kDocked, 0, 0}, following(), ChatEventReaction::Follow,
       false},
      {"the docked chat window minimised: the pass collapses", {kMinimise, kDocked, 0, 0}, following(),
       ChatEventReaction::Wake, false},
      {"the docked chat window shown", {kShow, kDocked, 0, 0}, following(), ChatEventReaction::Wake, false},
      {"a move while logged out", {kMove, kDocked, 0, 0}, with(following(), false, true, false),
       ChatEventReaction::Wake, false},
      {"a move with docking off", {kMove, kDocked, 0, 0}, with(following(), true, false, false),
       ChatEventReaction::Wake, false},
      {"a move while collapsed into the ball", {kMove, kDocked, 0, 0}, with(following(), true, true, true),
       ChatEventReaction::Wake, false},
      {"nothing docked: the finder's window moves", {kMove, kFollowed, 0, 0}, FollowState{0, true, true, false},
       ChatEventReaction::Wake, false},
      {"another chat window moves", {kMove, kOtherChat, 0, 0}, following(), ChatEventReaction::Wake, true},
      {"another program's window moves", {kMove, kStranger, 0, 0}, following(), ChatEventReaction::Ignore, true},
      {"a part of the docked window, not the window", {kMove, kDocked, -4, 0}, following(),
       ChatEventReaction::Ignore, false},
      {"a child of the docked window", {kMove, kDocked, 0, 3}, following(), ChatEventReaction::Ignore, false},
      {"no window", {kMove, 0, 0, 0}, FollowState{}, ChatEventReaction::Ignore, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    // The finder's window is kFollowed in every row, and the callback accepts kOtherChat alone.
    // kStranger is therefore turned away by its process and not by its handle.
    const ChatEventReaction got =
        docking::react_to_chat_event(c.event, c.follow, kFollowed, [&](chat::WindowId w) {
          asked = true;
          return w == kOtherChat;
        });
    EXPECT_EQ(got, c.reaction);
    EXPECT_EQ(asked, c.process_asked);
  }
}

// Both conditions have to hold: a frame that is on screen, and a window in front that is not our
// own. A left edge of -400 is merely a window pushed partly off the screen, while -32000 is where
// a minimised one is parked. A missing frame means the window has gone.
TEST(ChatEventHook, AFollowMovesThePanelOnlyBesideAWindowOnScreenWhileTheUserIsElsewhere) {
  struct Case {
    const char* name;
    std::optional<chat::Frame> frame;
    bool front_is_own;
    bool at_once;
  };
  const Case cases[] = {
      {"on screen, the user elsewhere", chat::Frame{100, 100, 800, 700}, false, true},
      {"off the left edge but not parked", chat::Frame{-400, 100, 300, 700}, false, true},
      {"parked by a minimise", chat::Frame{-32000, -32000, -31840, -31972}, false, false},
      {"no longer a window", std::nullopt, false, false},
      {"the user works in our window", chat::Frame{100, 100, 800, 700}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docking::follows_at_once(c.frame, c.front_is_own), c.at_once);
  }
}

}  // namespace
