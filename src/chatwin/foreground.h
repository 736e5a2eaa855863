// Bringing the program's own windows forward reliably, revealing them without activation, the
// error box. (The "TaskbarCreated" broadcast is declared with set-up's routines in app/seams.h.)
#pragma once
#include <windows.h>

#include <string_view>

#include "chatwin/clock.h"

namespace chatwin {

struct ForegroundOutcome {
  int retries = 0;
  bool foreground = false;  // the window is the foreground window at the end
};

// Makes one of the program's own windows the foreground window, leaving it not topmost; up to
// three nudged retries, then the "[fg]" line. A null window does nothing.
ForegroundOutcome force_foreground(HWND window, const Clock& clock = real_clock());
// Restores a minimised window and shows a hidden one without activating it.
void reveal_window(HWND window);
// Waits (at most 90 look-ups, 16 ms apart) for the program's own web window whose title
// contains the fragment to exist and be visible, then reveals it; nullptr when it never came.
HWND wait_for_own_window(std::string_view title_fragment, const Clock& clock = real_clock());
// Modal, topmost error box without an owner.
void show_error_box(std::string_view caption, std::string_view message);

}  // namespace chatwin
