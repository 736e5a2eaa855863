// Where the docked panel goes: the chat window's monitor across layouts and scales, the frame
// correction, the fit on the right, the 2-pixel tolerance, the one-off snap to either side, when a
// pass asks for a placement, and when the monitor list and the Z order are due again.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "docking/dock_geometry.h"

namespace {

using docking::DockMove;
using chat::Frame;
using chat::FrameOffset;
using shell::MonitorInfo;
using shell::Point;
using shell::Size;

// Both rectangles get the same bounds, so no case here depends on which of the two the code reads.
// Right and bottom are computed as left + width and top + height, the first pixels outside.
MonitorInfo monitor(int left, int top, int width, int height, double scale = 1.0) {
  return MonitorInfo{{left, top, left + width, top + height}, {left, top, left + width, top + height}, scale, false};
}

// The one monitor of the test desktop; a desk of three: 1920 x 1080 primary, a 2560 x 1440 at
// 150 % on its right, a 1920 x 1080 on its left; and one stacked above the primary.
const std::vector<MonitorInfo> kSingle = {monitor(0, 0, 1280, 800)};
// Coordinates are in pixels and not divided by the scale: the 150 % monitor spans x from 1920 to
// 4480, and the left one from -1920 to 0.
const std::vector<MonitorInfo> kDesk = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 2560, 1440, 1.5),
                                        monitor(-1920, 0, 1920, 1080)};
const std::vector<MonitorInfo> kStacked = {monitor(0, 0, 1920, 1080), monitor(0, -1200, 1600, 1200, 1.25)};
const std::vector<MonitorInfo> kNone = {};

constexpr Size kPanel{380, 680};         // 380 x 680 at 96 DPI, no invisible border
// 380 x 1.5 = 570 and 680 x 1.5 = 1020.
constexpr Size kPanel150{570, 1020};     // the same panel at 150 %
// 380 + 7 + 7 = 394 wide and 680 + 7 = 687 high; the top has no border, which is why kBorder
// corrects x by 7 and y by 0.
constexpr Size kPanelBorder{394, 687};   // with a 7-pixel resize border left, right and below
constexpr FrameOffset kBorder{7, 0};

// The monitor is the one that holds the centre of the chat window, not the one holding most of its
// edges or its corner. A frame from 1000 to 2840 has its centre at 1920, the first column of the
// right monitor; ending at 2838 moves the centre to 1919, still on the primary. Adding the two
// edges of the huge frame as plain ints would overflow.
TEST(DockGeometry, RightEdgeOfTheChatWindowsMonitor) {
  struct Case {
    const char* name;
    const std::vector<MonitorInfo>& monitors;
    Frame chat;
    int right_edge;
  };
  const Case cases[] = {
      {"single monitor", kSingle, {100, 100, 900, 700}, 1280},
      {"second monitor at 150 %", kDesk, {2000, 100, 3800, 1300}, 4480},
      {"left monitor, negative coordinates", kDesk, {-1800, 200, -600, 900}, 0},
      {"centre on the shared edge belongs to the right monitor", kDesk, {1000, 0, 2840, 600}, 4480},
      {"centre one pixel left of the shared edge", kDesk, {1000, 0, 2838, 600}, 1920},
      {"monitor above the primary", kStacked, {200, -1000, 1000, -300}, 1600},
      {"centre off every monitor", kSingle, {1300, 0, 1500, 300}, docking::kFallbackRightEdge},
      {"no monitors listed", kNone, {100, 100, 900, 700}, docking::kFallbackRightEdge},
      {"huge frame does not wrap the centre", kSingle,
       {std::numeric_limits<int>::max() - 10, 0, std::numeric_limits<int>::max(), 10},
       docking::kFallbackRightEdge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docking::dock_right_edge(c.monitors, c.chat), c.right_edge);
  }
}

// Left and top edges belong to a monitor, right and bottom ones do not. Two monitors that touch
// therefore never both claim a point on their common edge.
TEST(DockGeometry, MonitorBoundsAreHalfOpen) {
  EXPECT_TRUE(docking::monitor_at_point(kSingle, 0, 0));
  EXPECT_TRUE(docking::monitor_at_point(kSingle, 1279, 799));
  EXPECT_FALSE(docking::monitor_at_point(kSingle, 1280, 0));
  EXPECT_FALSE(docking::monitor_at_point(kSingle, 0, 800));
  EXPECT_FALSE(docking::monitor_at_point(kSingle, -1, 0));
}

// The target is the chat window's right edge and top, each less the frame offset: right 900 and
// top 100 with offset {7, 3} give (893, 97). The panel fits when the target's x plus its width
// does not pass the edge: 900 + 380 = 1280 just fits, 901 + 380 does not. The spilling row fails
// on the primary's own edge, 1700 + 380 = 2080 against 1920, though another monitor lies beyond
// it.
TEST(DockGeometry, LoopPlacement) {
  struct Case {
    const char* name;
    const std::vector<MonitorInfo>& monitors;
    Frame chat;
    FrameOffset offset;
    Size panel;
    // The panel's present position, if known. Without it no move is planned, yet fits is still
    // worked out.
    std::optional<Point> now;
    bool fits;
    std::optional<Point> move_to;
  };
  const Case cases[] = {
      {"flush right, touching the screen edge", kSingle, {100, 100, 900, 700}, {}, kPanel, Point{0, 0}, true,
       Point{900, 100}},
      {"one pixel too wide: left where it is", kSingle, {100, 100, 901, 700}, {}, kPanel, Point{0, 0}, false,
       std::nullopt},
      {"invisible border taken off", kDesk, {100, 100, 900, 700}, kBorder, kPanelBorder, Point{0, 0}, true,
       Point{893, 100}},
      {"top border taken off too", kDesk, {100, 100, 900, 700}, {7, 3}, kPanelBorder, Point{0, 0}, true,
       Point{893, 97}},
      {"2 pixels off is close enough", kSingle, {100, 100, 900, 700}, {}, kPanel, Point{902, 98}, true,
       std::nullopt},
      {"3 pixels off in x moves", kSingle, {100, 100, 900, 700}, {}, kPanel, Point{897, 100}, true,
       Point{900, 100}},
      {"3 pixels off in y moves", kSingle, {100, 100, 900, 700}, {}, kPanel, Point{900, 103}, true,
       Point{900, 100}},
      {"position unknown: not moved", kSingle, {100, 100, 900, 700}, {}, kPanel, std::nullopt, true, std::nullopt},
      {"second monitor at 150 %", kDesk, {2000, 100, 3800, 1300}, {}, kPanel150, Point{0, 0}, true,
       Point{3800, 100}},
      {"would spill onto the next monitor: not moved", kDesk, {1000, 100, 1700, 900}, {}, kPanel, Point{0, 0},
       false, std::nullopt},
      {"left monitor up to the primary's edge", kDesk, {-1800, 200, -380, 900}, {}, kPanel, Point{0, 0}, true,
       Point{-380, 200}},
      {"monitor above the primary", kStacked, {200, -1000, 1000, -300}, {}, kPanel, Point{0, 0}, true,
       Point{1000, -1000}},
      {"off every monitor: the 1920 edge", kSingle, {1300, 0, 1500, 300}, {}, kPanel, Point{0, 0}, true,
       Point{1500, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int edge = docking::dock_right_edge(c.monitors, c.chat);
    // The tolerance counts per axis: (902, 98) is 2 pixels off on both and stays, while 3 pixels
    // off on one axis is enough to move. A move then goes to the exact target, not just back
    // within the tolerance.
    const DockMove m = docking::plan_dock_move(c.chat, c.offset, c.panel, edge, c.now);
    EXPECT_EQ(m.fits, c.fits);
    // Stops the case here on a mismatch, so the reads of move_to below never touch an empty
    // optional.
    ASSERT_EQ(m.move_to.has_value(), c.move_to.has_value());
    if (c.move_to) {
      EXPECT_EQ(m.move_to->x, c.move_to->x);
      EXPECT_EQ(m.move_to->y, c.move_to->y);
    }
  }
}

// Unlike the loop's plan, the one-off snap always gives a target. On the right it is worked out
// the same way: 1287 - 7 + 394 = 1674 exactly meets the edge. Otherwise it is the chat window's
// left less the panel's width, 700 - 394 = 306, with the x correction left out but the y
// correction kept.
TEST(DockGeometry, OneOffSnapGoesLeftWhenTheRightIsFull) {
  struct Case {
    const char* name;
    Frame chat;
    FrameOffset offset;
    int width;
    int edge;
    Point target;
  };
  // For the clamped row: the right side is full, as kMin + 400 + 380 passes kMin + 500, and the
  // left side would be kMin + 10 - 380, below what an int can hold.
  constexpr int kMin = std::numeric_limits<int>::min();
  const Case cases[] = {
      {"fits on the right", {100, 100, 900, 700}, kBorder, 394, 1920, {893, 100}},
      {"exactly fits", {100, 100, 1287, 700}, kBorder, 394, 1674, {1280, 100}},
      {"no room: left of it, no border correction", {700, 50, 1200, 700}, kBorder, 394, 1280, {306, 50}},
      {"y keeps the correction on the left too", {700, 50, 1200, 700}, {7, 4}, 394, 1280, {306, 46}},
      {"far left is clamped", {kMin + 10, 0, kMin + 400, 300}, {}, 380, kMin + 500, {kMin, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point p = docking::snap_target(c.chat, c.offset, c.width, c.edge);
    EXPECT_EQ(p.x, c.target.x);
    EXPECT_EQ(p.y, c.target.y);
  }
}

TEST(DockGeometry, MonitorListDue) {
  using namespace std::chrono;
  // An hour past the clock's zero keeps t0 apart from a value-initialised time point.
  const steady_clock::time_point t0 = steady_clock::time_point{} + hours(1);
  // A memory of a finished read: the monitors found, the mark that a read took place, and when.
  const docking::MonitorMemory desk{kDesk, true, t0};
  const Frame on_primary{100, 100, 800, 700};
  struct Case {
    const char* name;
    docking::MonitorMemory memory;
    Frame chat;
    milliseconds later;
    bool due;
  };
  const Case cases[] = {
      {"never read", {}, on_primary, milliseconds(0), true},
      {"within the second", desk, on_primary, milliseconds(999), false},
      {"the chat window dragged onto another listed monitor", desk, {2000, 100, 2700, 700}, milliseconds(1), false},
      {"a whole second later", desk, on_primary, milliseconds(1000), true},
      {"the chat window's centre on no listed monitor", desk, {100, 1200, 800, 1800}, milliseconds(1), true},
      {"a read that found no monitor", {kNone, true, t0}, on_primary, milliseconds(1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Age is not the only reason for a new read. A centre that no listed monitor holds, such as
    // (450, 1500) below the primary, makes one due after 1 ms, and an empty list does so for any
    // centre. Moving to (2350, 400) needs none, because that monitor is already listed.
    EXPECT_EQ(docking::monitors_due(c.memory, c.chat, t0 + c.later), c.due);
  }
}

// The place is the chat window's right and top less the offset: (800, 100), or (793, 100) with {7,
// 0}. Being hidden or having the Z order due is enough by itself, even in the right place. No
// screen edge is passed in, so the answer says nothing about whether the panel fits there.
TEST(DockGeometry, APassAsksForAPlacementOnlyWhenThePanelIsNotInItsPlace) {
  const Frame chat{100, 100, 800, 700};
  struct Case {
    const char* name;
    FrameOffset offset;
    bool visible;
    Point panel;
    bool z_due;
    bool wanted;
  };
  const Case cases[] = {
      {"in its place", {}, true, {800, 100}, false, false},
      {"two pixels off either way", {}, true, {798, 102}, false, false},
      {"three pixels off", {}, true, {803, 100}, false, true},
      {"in its place with the frame correction", {7, 0}, true, {793, 100}, false, false},
      {"where it would be without the correction", {7, 0}, true, {800, 100}, false, true},
      {"in its place but hidden", {}, false, {800, 100}, false, true},
      {"in its place, Z order due", {}, true, {800, 100}, true, true},
      {"far off on another monitor", {}, true, {2500, 100}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(docking::placement_wanted(chat, c.offset, c.visible, c.panel, c.z_due), c.wanted);
  }
}

TEST(DockGeometry, ZOrderDue) {
  using namespace std::chrono;
  const steady_clock::time_point t0 = steady_clock::time_point{} + hours(1);
  // The last placement: that one took place, the chat window and the foreground window at that
  // time, and when.
  const docking::ZOrderMemory placed{true, 0x10, 0x20, t0};
  struct Case {
    const char* name;
    docking::ZOrderMemory memory;
    chat::WindowId chat, foreground;
    milliseconds later;
    bool due;
  };
  const Case cases[] = {
      {"never placed", {}, 0x10, 0x20, milliseconds(0), true},
      {"same windows within the second", placed, 0x10, 0x20, milliseconds(999), false},
      {"a whole second later", placed, 0x10, 0x20, milliseconds(1000), true},
      {"another chat window", placed, 0x11, 0x20, milliseconds(1), true},
      {"another foreground window", placed, 0x10, 0x21, milliseconds(1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The memory holds for less than a second: 999 ms is still fresh and 1000 ms is due. A change
    // of either window makes the order due at once, whatever the age.
    EXPECT_EQ(docking::z_order_due(c.memory, c.chat, c.foreground, t0 + c.later), c.due);
  }
}

}  // namespace
