// The program's own windows: telling them apart from others, finding them by title, bringing them
// forward reliably, revealing them without activation, and the error box.
#pragma once
#include <windows.h>

#include <string_view>

#include "common/clock.h"

namespace shell {

// True for a window of this process (by process id); false for null.
bool is_own_window(HWND window);
// One of the program's own web windows (kWebWindowClass) whose title contains the text, hidden
// ones included; nullptr when there is none.
HWND find_own_window_by_title(std::string_view fragment);

struct ForegroundOutcome {
  int retries = 0;
  bool foreground = false;  // the window is the foreground window at the end
};

// Makes one of the program's own windows the foreground window, leaving it not topmost; up to
// three nudged retries, then the "[fg]" line. A null window does nothing.
ForegroundOutcome force_foreground(HWND window, const vel::Clock& clock = vel::real_clock());
// Restores a minimised window and shows a hidden one without activating it.
void reveal_window(HWND window);
// How a waited-for window is shown: restored (it may take the keyboard), or quietly, so that the
// window in front keeps the keyboard.
enum class Reveal { Restore, Quietly };
// Waits (at most 90 look-ups, 16 ms apart) for the program's own web window whose title
// contains the fragment to exist and be visible, showing it as `how` says; nullptr when it
// never came.
HWND wait_for_own_window(std::string_view title_fragment, const vel::Clock& clock = vel::real_clock(),
                         Reveal how = Reveal::Restore);
// Modal, topmost error box without an owner.
void show_error_box(std::string_view caption, std::string_view message);

}  // namespace shell
