// The floating ball: a small always-on-top layered window with its own UI thread, steered by
// two posted messages. Win32 only.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/app.h"


namespace ball {

// Posted (never sent) to BALL_HWND with wParam and lParam 0.
inline constexpr UINT WM_BALL_SHOW = WM_APP + 1;
inline constexpr UINT WM_BALL_HIDE = WM_APP + 2;
inline constexpr wchar_t kBallWindowClass[] = L"VelmarinthNativeBall";

// The ball's window; null until its thread has created the window and prepared its picture.
extern std::atomic<HWND> BALL_HWND;

// The ball's picture as PNG bytes, compiled into the program.
std::string_view ball_picture_png();

// What the ball calls on the user's behalf; filled by the program. An empty member does nothing.
struct BallRoutines {
  void (*ensure_main_window)() = nullptr;           // the cursor came over the ball
  void (*open_main_ui)(shell::App&) = nullptr;      // a click on the ball
};

// Starts the ball's thread on the first call only and returns at once. When the thread is ready
// and the main UI is already collapsed (BallState), it shows the ball itself.
void start_native_ball(const BallRoutines& routines);

// Post to the ball when its window exists; a show without a ball logs that it is missing.
void post_ball_show();
void post_ball_hide();

// What the ball presents now: its DIB's pixels and the constant alpha of the last frame.
struct BallLook {
  bool has_surface = false;
  uint8_t alpha = 0;
  std::vector<uint8_t> bgra;
};
BallLook ball_look();

}  // namespace ball
