// The floating ball's press, drag, click and hover rules.
#include "ball/ball_gesture.h"

#include <cstdlib>

namespace ball {

uint8_t ball_press(BallGesture& g, BallPoint cursor, BallPoint window_position) {
  g.drag_start_cursor = cursor;
  g.drag_start_position = window_position;
  g.dragging = true;
  g.moved = false;
  return kAlphaPressed;
}

std::optional<BallPoint> ball_move(BallGesture& g, BallPoint cursor) {
  if (!g.dragging) return std::nullopt;
  // Widened before subtracting, so far-apart int coordinates cannot overflow.
  const long long dx = static_cast<long long>(cursor.x) - g.drag_start_cursor.x;
  const long long dy = static_cast<long long>(cursor.y) - g.drag_start_cursor.y;
  if (!g.moved) {
    // A shift of (3, -3) is still a click, while (4, 0) starts the drag. From then on moved holds
    // until release, so returning to the start still moves the window and makes no click.
    if (std::llabs(dx) <= 3 && std::llabs(dy) <= 3) return std::nullopt;
    g.moved = true;
  }
  return BallPoint{static_cast<int>(g.drag_start_position.x + dx),
                   static_cast<int>(g.drag_start_position.y + dy)};
}

BallRelease ball_release(BallGesture& g) {
  BallRelease r;
  // Must be read before moved is cleared below.
  r.click = !g.moved;
  g.dragging = false;
  g.moved = false;
  // Hover ticks are ignored during a drag, so hovered dates from before the press.
  r.alpha = g.hovered ? kAlphaHover : kAlphaRest;
  return r;
}

BallHover ball_hover_tick(BallGesture& g, bool over) {
  if (g.dragging || over == g.hovered) return {};
  g.hovered = over;
  return {over ? kAlphaHover : kAlphaRest, over};
}

BallPoint ball_home(std::optional<WorkArea> work_area) {
  if (!work_area) return {100, 100};
  // 116 is kBallWidth + 16 and 115 is kBallHeight + 80: right 1920 and bottom 1040 give (1804,
  // 925).
  return {work_area->right - 116, work_area->bottom - 115};
}

}  // namespace ball
