// The native panel's entry points: the show that starts its UI thread once and posts to its
// window, the hide, and the request for a docking step.
#include "panel/native_panel_win.h"

#include "common/thread.h"
#include "panel/panel_boxes_win.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace panel {

namespace {

std::atomic<bool> PANEL_THREAD_STARTED{false};

// The window, polled every 25 ms for up to 80 rounds.
HWND wait_for_window(const vel::Clock& clock) {
  HWND window = PANEL_HWND.load();
  for (int i = 0; window == nullptr && i < 80; ++i) {
    clock.sleep(vel::Millis(25));
    window = PANEL_HWND.load();
  }
  return window;
}

}  // namespace

std::atomic<HWND> PANEL_HWND{nullptr};

void show_native_panel(bool focus) {
  keep_panel_app_handle(panel_routines().app);
  install_system_message_box();
  if (!PANEL_THREAD_STARTED.exchange(true)) vel::start_detached("native panel", native_panel_thread);
  if (HWND window = wait_for_window(vel::real_clock())) PostMessageW(window, WM_PANEL_SHOW, focus ? 1 : 0, 0);
}

void follow_chat_window() {
  if (HWND window = PANEL_HWND.load()) PostMessageW(window, WM_PANEL_FOLLOW, 0, 0);
}

void hide_native_panel(const vel::Clock& clock) {
  if (HWND window = wait_for_window(clock)) PostMessageW(window, WM_PANEL_HIDE, 0, 0);
}

}  // namespace panel
