// The native panel's docking: where it goes beside the chat window (the gap, the flip to the
// left, the work area, the vertical fit, DPI, a second monitor), what one step does for each
// state of the chat window through recording ports, and which window events ask for a step.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panel/panel_docking.h"

namespace {

using namespace panel;
using chat::ChatWindowState;

// As high as the work area of the first monitor further down: 40 px shorter than the 1080 px
// screen.
constexpr PanelRect kWorkArea{0, 0, 1920, 1040};

// The panel goes to the right of the chat window, or to the left if it would pass the work area's
// right edge there. The left position is raised to the work area's edge, and the top is then
// fitted vertically.
TEST(PanelDocking, WhereThePanelGoes) {
  struct Case {
    const char* why;
    PanelRect chat;
    double dpi;
    PanelPoint at;
  };
  // The same panel at both scales: 380 by 680 times 1.5 gives 570 by 1020.
  const PanelRect panel96{0, 0, 380, 680};
  const PanelRect panel144{0, 0, 570, 1020};
  // On the right, 900 plus the gap of 6 is 906. A chat window ending at 1900 leaves no room, so
  // the panel goes to 1500 - 6 - 380 = 1114. Vertically, the chat window's height is what has to
  // fit: 1040 - 500 = 540. A window 300 px high counts as the minimum of 360, which gives 680; at
  // 144 DPI that minimum is 540, which gives 500.
  const Case cases[] = {
      {"right of the chat window with the gap", {100, 100, 900, 800}, 96, {906, 100}},
      {"no room on the right: left of it", {1500, 100, 1900, 800}, 96, {1114, 100}},
      {"no room on either side: raised to the work area's left", {0, 0, 1920, 1040}, 96, {0, 0}},
      {"a low chat window: fitted by its own height", {100, 900, 900, 1400}, 96, {906, 540}},
      {"a short chat window: fitted by the minimum height", {100, 800, 900, 1100}, 96, {906, 680}},
      {"144 DPI: a 9 px gap", {100, 100, 900, 800}, 144, {909, 100}},
      {"144 DPI: a 540 px minimum", {100, 800, 900, 1100}, 144, {909, 500}},
      {"a chat window above the work area keeps the panel level with it", {100, -50, 900, 600}, 96, {906, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(dock_position(c.chat, c.dpi == 96 ? panel96 : panel144, kWorkArea, c.dpi), c.at);
  }
  // The comparisons do not wrap at the edge of the coordinate range.
  EXPECT_EQ(dock_position({2147483000, 0, 2147483600, 700}, panel96, {0, 0, 2147483647, 1040}, 96),
            (PanelPoint{2147483000 - 6 - 380, 0}));
}

// The monitor with the greatest overlap is chosen, and the nearest one if there is no overlap.
TEST(PanelDocking, TheWorkAreaOfTheChatWindowsMonitor) {
  const MonitorArea left{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
  const MonitorArea right{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}};
  struct Case {
    const char* why;
    PanelRect chat;
    std::vector<MonitorArea> monitors;
    std::optional<PanelRect> work;
  };
  // From 1800 to 2600 the window has 120 px on the first monitor and 680 on the second; from 1000
  // to 2000 it has 920 and 80. An empty list gives no area, so a caller must be ready for that.
  const Case cases[] = {
      {"one monitor", {100, 100, 900, 800}, {left}, left.work},
      {"on the second monitor", {3000, 100, 3700, 800}, {left, right}, right.work},
      {"across both, mostly on the second", {1800, 100, 2600, 800}, {left, right}, right.work},
      {"across both, mostly on the first", {1000, 100, 2000, 800}, {left, right}, left.work},
      {"off every monitor: the nearest", {4000, 100, 4500, 800}, {left, right}, right.work},
      {"above the first monitor: the nearest", {100, -900, 900, -100}, {left, right}, left.work},
      {"no monitors known", {100, 100, 900, 800}, {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(work_area_for(c.chat, c.monitors), c.work) << c.why;
}

// A desktop for the step: the finder's answer, the windows' rectangles, two monitors side by
// side, and every effect written down in order.
struct Desk {
  // The default is a dockable window 7, so a test changes only what it is about.
  chat::ChatWindowFound found{7, ChatWindowState::Snappable};
  std::optional<PanelRect> chat{PanelRect{100, 100, 900, 800}};
  PanelRect panel{500, 500, 880, 1180};
  bool visible = true;
  bool app = true;
  std::vector<std::string> did;

  // The lambdas point to this desk, so it must outlive the ports. Hiding and moving change its
  // fields as well as being noted, which lets a second step see the result of the first.
  DockPorts ports() {
    DockPorts p;
    p.find_chat_window = [this] {
      did.push_back("find");
      return found;
    };
    p.set_follow_target = [this](chat::WindowId w) { did.push_back("follow " + std::to_string(w)); };
    p.panel_visible = [this] { return visible; };
    p.hide_inline_edits = [this] { did.push_back("hide edits"); };
    p.hide_panel = [this] {
      visible = false;
      did.push_back("hide panel");
    };
    p.mark_collapsed_by_snap = [this] { did.push_back("collapsed"); };
    p.has_app = [this] { return app; };
    p.set_ball_state = [this] { did.push_back("ball state"); };
    p.show_ball = [this] { did.push_back("show ball"); };
    p.chat_rect = [this](chat::WindowId w) {
      // The rectangle must be asked for the window that was just found, not for one followed
      // earlier.
      EXPECT_EQ(w, found.window);
      return chat;
    };
    p.panel_rect = [this] { return panel; };
    // The area depends on the chat window handed in, so a step that passed the panel's rectangle
    // would get the wrong monitor.
    p.work_area = [](const PanelRect& c) {
      return c.left >= 1920 ? PanelRect{1920, 0, 3840, 1040} : kWorkArea;
    };
    p.move_panel = [this](PanelPoint to) {
      did.push_back("move " + std::to_string(to.x) + "," + std::to_string(to.y));
      // The move changes the position alone; the size is taken from the old rectangle.
      panel = {to.x, to.y, to.x + panel.right - panel.left, to.y + panel.bottom - panel.top};
    };
    return p;
  }
};

// A step first finds the window and sets the one to follow, where 0 means none. It then either
// collapses a visible panel or docks it. The edits are hidden before the panel, and the ball's
// state is set before the ball is shown.
TEST(PanelDocking, WhatOneStepDoes) {
  struct Case {
    const char* why;
    bool snap_on;
    chat::ChatWindowFound found;
    bool visible, app;
    std::optional<PanelRect> chat;
    std::vector<std::string> did;
    bool visible_after;
  };
  const PanelRect chat{100, 100, 900, 800};
  // In the last case the right side would need 3700 + 6 + 380 = 4086, past the edge at 3840, so
  // the panel goes left to 3000 - 6 - 380 = 2614, still on the second monitor.
  const Case cases[] = {
      {"docking off: nothing, the followed window kept", false, {7, ChatWindowState::Snappable}, true, true, chat, {},
       true},
      {"no chat window: forgotten, the panel stays", true, {0, ChatWindowState::NotFound}, true, true, chat,
       {"find", "follow 0"}, true},
      {"minimised while shown: collapsed into the ball",
       true,
       {7, ChatWindowState::MinimisedOrHidden},
       true,
       true,
       chat,
       {"find", "follow 0", "hide edits", "hide panel", "collapsed", "ball state", "show ball"},
       false},
      {"minimised while shown, no application known: hidden, no ball",
       true,
       {7, ChatWindowState::MinimisedOrHidden},
       true,
       false,
       chat,
       {"find", "follow 0", "hide edits", "hide panel", "collapsed"},
       false},
      {"minimised while hidden: only forgotten", true, {7, ChatWindowState::MinimisedOrHidden}, false, true, chat,
       {"find", "follow 0"}, false},
      {"a chat window: followed and docked beside it", true, {7, ChatWindowState::Snappable}, true, true, chat,
       {"find", "follow 7", "move 906,100"}, true},
      {"a hidden panel is moved and stays hidden", true, {7, ChatWindowState::Snappable}, false, true, chat,
       {"find", "follow 7", "move 906,100"}, false},
      {"the chat window went before its rectangle was read: followed, not moved",
       true,
       {7, ChatWindowState::Snappable},
       true,
       true,
       std::nullopt,
       {"find", "follow 7"},
       true},
      {"a chat window on the second monitor: the panel stays on that monitor",
       true,
       {7, ChatWindowState::Snappable},
       true,
       true,
       PanelRect{3000, 100, 3700, 800},
       {"find", "follow 7", "move 2614,100"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Desk d;
    d.found = c.found;
    d.visible = c.visible;
    d.app = c.app;
    d.chat = c.chat;
    // The desk records every effect in one list, so an extra or a missing one fails the case, as
    // does a wrong order.
    docking_step(c.snap_on, 96, d.ports());
    EXPECT_EQ(d.did, c.did);
    EXPECT_EQ(d.visible, c.visible_after);
  }
}

TEST(PanelDocking, AStepThatFindsThePanelInPlaceMovesNothing) {
  Desk d;
  // The first step moves the panel from 500,500 to 906,100; the second works out the same point,
  // sees the panel there and skips the move.
  docking_step(true, 96, d.ports());
  docking_step(true, 96, d.ports());
  EXPECT_EQ(d.did, (std::vector<std::string>{"find", "follow 7", "move 906,100", "find", "follow 7"}));
  // A collapse happens once: the next steps find the panel hidden.
  d.did.clear();
  // The panel is still visible at this point, so the first of the next two steps collapses it. The
  // second finds it hidden and only forgets the window.
  d.found = {7, ChatWindowState::MinimisedOrHidden};
  docking_step(true, 96, d.ports());
  docking_step(true, 96, d.ports());
  EXPECT_EQ(d.did, (std::vector<std::string>{"find", "follow 0", "hide edits", "hide panel", "collapsed", "ball state",
                                             "show ball", "find", "follow 0"}));
}

// An event asks for a step only if it concerns the followed window itself: object 0 and child 0.
// Carets, client areas and child objects send events of their own, and each would otherwise cause
// a needless step.
TEST(PanelDocking, OnlyTheFollowedWindowsOwnMovesAskForAStep) {
  struct Case {
    const char* why;
    chat::WindowId followed, window;
    int32_t object, child;
    bool asks;
  };
  // In the last case both window ids are 0 and so equal; comparing them is not enough, and a
  // followed id of 0 has to be refused on its own.
  const Case cases[] = {
      {"the followed window moved", 7, 7, 0, 0, true},
      {"another window moved", 7, 8, 0, 0, false},
      {"a child object of the followed window", 7, 7, 0, 3, false},
      {"the followed window's client object", 7, 7, -4, 0, false},
      {"the caret of the followed window", 7, 7, -8, 0, false},
      {"nothing followed", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(follows_event(c.followed, c.window, c.object, c.child), c.asks) << c.why;
}

}  // namespace
