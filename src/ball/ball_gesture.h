// The floating ball's input rules: press, drag past a 3-pixel slack, click on a release that did
// not move, hover by timer; the constant alpha each state shows; the ball's home position.
#pragma once
#include <cstdint>
#include <optional>

namespace ball {

inline constexpr int kBallWidth = 100;
inline constexpr int kBallHeight = 35;
inline constexpr uint8_t kAlphaRest = 255;
inline constexpr uint8_t kAlphaHover = 224;
inline constexpr uint8_t kAlphaPressed = 184;

struct BallPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const BallPoint&, const BallPoint&) = default;
};

struct BallGesture {
  BallPoint drag_start_cursor;  // screen pixels, at the last press
  BallPoint drag_start_position;  // the window's top-left at the last press
  bool dragging = false;
  bool moved = false;
  bool hovered = false;
};

// Left button down on the ball; returns the alpha to show.
uint8_t ball_press(BallGesture& g, BallPoint cursor, BallPoint window_position);
// Mouse move; the window's new top-left once the press has moved more than 3 pixels.
std::optional<BallPoint> ball_move(BallGesture& g, BallPoint cursor);

struct BallRelease {
  bool click = false;
  uint8_t alpha = kAlphaRest;
};
// Left button up. A release that follows no press on the ball still counts as a click.
BallRelease ball_release(BallGesture& g);

struct BallHover {
  std::optional<uint8_t> alpha;  // to show, when the hover state changed
  bool began = false;            // the cursor has just come over the ball
};
// Timer tick with whether the cursor is over the ball; nothing changes while dragging.
BallHover ball_hover_tick(BallGesture& g, bool over);

struct WorkArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// 16 pixels from the work area's right edge and 80 from its bottom; (100, 100) without one.
BallPoint ball_home(std::optional<WorkArea> work_area);

}  // namespace ball
