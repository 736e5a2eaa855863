// The floating ball's press, drag, click and hover rules, and its home position.
#include <gtest/gtest.h>

#include "ball/ball_gesture.h"

namespace {

using ball::BallGesture;
using ball::BallPoint;

// A drag places the window at its position on press plus the cursor's way since then: from (500,
// 400) to (504, 400) is 4 right, so 1100 becomes 1104. Three pixels on both axes are still a
// click, four on one axis are a drag.
TEST(BallGesture, PressMoveRelease) {
  struct Case {
    const char* name;
    std::vector<BallPoint> moves;  // cursor positions after a press at (500, 400)
    std::optional<BallPoint> last_position;  // window top-left after the last move
    bool click;
  };
  const Case cases[] = {
      {"no move", {}, std::nullopt, true},
      {"3 right and 3 down stays a click", {{503, 403}}, std::nullopt, true},
      {"3 left and 3 up stays a click", {{497, 397}}, std::nullopt, true},
      {"4 right drags", {{504, 400}}, BallPoint{1104, 600}, false},
      {"4 up drags", {{500, 396}}, BallPoint{1100, 596}, false},
      {"once dragging every move follows", {{510, 400}, {501, 401}}, BallPoint{1101, 601}, false},
      {"back to the start after a drag is no click", {{520, 420}, {500, 400}}, BallPoint{1100, 600}, false},
      {"no clamping to the screen", {{-3000, 400}}, BallPoint{-2400, 600}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BallGesture g;
    EXPECT_EQ(ball::ball_press(g, {500, 400}, {1100, 600}), ball::kAlphaPressed);
    std::optional<BallPoint> last;
    // Keeps the answer to the final move alone, so it stays empty for a press without moves and
    // for moves below the drag threshold.
    for (BallPoint m : c.moves) last = ball::ball_move(g, m);
    EXPECT_EQ(last, c.last_position);
    const auto r = ball::ball_release(g);
    EXPECT_EQ(r.click, c.click);
    EXPECT_FALSE(g.dragging);
    EXPECT_EQ(ball::ball_move(g, {900, 900}), std::nullopt) << "moves after the release do nothing";
  }
}

// A gesture that was never pressed ignores moves, yet its release still reports a click.
TEST(BallGesture, ReleaseWithoutPressIsAClick) {
  BallGesture g;
  EXPECT_EQ(ball::ball_move(g, {900, 900}), std::nullopt);
  EXPECT_TRUE(ball::ball_release(g).click);
}

// One gesture runs through the whole test, so each step depends on the hover state the earlier
// ones left behind.
TEST(BallGesture, HoverAndAlpha) {
  BallGesture g;
  auto h = ball::ball_hover_tick(g, true);
  EXPECT_EQ(h.alpha, ball::kAlphaHover);
  EXPECT_TRUE(h.began);
  h = ball::ball_hover_tick(g, true);
  EXPECT_EQ(h.alpha, std::nullopt) << "hover begins once, not at every tick";
  EXPECT_FALSE(h.began);

  // Pressed while hovered. The tick that follows says the cursor has left, but the hover flag has
  // to survive until the release.
  ball::ball_press(g, {0, 0}, {0, 0});
  h = ball::ball_hover_tick(g, false);
  EXPECT_EQ(h.alpha, std::nullopt) << "the timer changes nothing while the button is held";
  EXPECT_TRUE(g.hovered);
  EXPECT_EQ(ball::ball_release(g).alpha, ball::kAlphaHover) << "hover as the timer last set it";
  h = ball::ball_hover_tick(g, false);
  EXPECT_EQ(h.alpha, ball::kAlphaRest) << "the next tick corrects it";
  EXPECT_FALSE(h.began);

  // This time the press starts with hover already cleared, so the release returns to the resting
  // alpha.
  ball::ball_press(g, {0, 0}, {0, 0});
  EXPECT_EQ(ball::ball_release(g).alpha, ball::kAlphaRest);
}

// The home is measured from the right and bottom edges of the work area: 1280 - 116 = 1164 and 800
// - 115 = 685. With the right edge at 0, as on a monitor to the left, x becomes -116. Without a
// work area a fixed point is used.
TEST(BallGesture, HomePosition) {
  EXPECT_EQ(ball::ball_home(ball::WorkArea{0, 0, 1280, 800}), (BallPoint{1164, 685}));
  EXPECT_EQ(ball::ball_home(ball::WorkArea{-1920, 40, 0, 1080}), (BallPoint{-116, 965}));
  EXPECT_EQ(ball::ball_home(std::nullopt), (BallPoint{100, 100}));
}

}  // namespace
