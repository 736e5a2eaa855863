// The program's own windows on the real desktop: which are ours, finding them by title, the
// foreground, revealing them, and the error box.
#include "shell/foreground_win.h"

#include <cwchar>

#include "common/log.h"
#include "common/own_pid.h"
#include "common/text_win.h"
#include "shell/web_window.h"

namespace shell {

namespace {

// Finds this process's web windows by title and brings them forward or shows them. The search runs
// as an EnumWindows callback that filters by process, class and title; wait_for_own_window repeats
// it until the window is visible. force_foreground works separately on a handle it is given,
// raising the window first and then asking for the foreground with a few retries. The functions
// pass handles around and keep no state between calls.
constexpr UINT kNoMoveSize = SWP_NOMOVE | SWP_NOSIZE;

// Press and release go in one SendInput call, so other input cannot slip between them.
void nudge_with_alt() {
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_MENU;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
}

// Shows a hidden window without activating it.
void show_without_activation(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0, kNoMoveSize | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ShowWindow(window, SW_SHOW);
}

// Travels through EnumWindows as the LPARAM; found stays null when nothing matches.
struct OwnTitleSearch {
  std::wstring fragment;
  HWND found = nullptr;
};

// TRUE continues the enumeration and FALSE ends it at the first match. The process test comes
// first, so titles are read just from our own windows. A title is cut to 255 characters, and a
// fragment beyond that is not found.
BOOL CALLBACK own_window_by_title_proc(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<OwnTitleSearch*>(param);
  if (!is_own_window(window)) return TRUE;
  wchar_t cls[64];
  if (GetClassNameW(window, cls, 64) == 0 || std::wcscmp(cls, kWebWindowClass) != 0) return TRUE;
  wchar_t title[256];
  if (GetWindowTextW(window, title, 256) <= 0) return TRUE;
  if (std::wcsstr(title, search->fragment.c_str()) == nullptr) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// pid stays 0 when the handle is no longer valid, which does not equal our own id.
bool is_own_window(HWND window) {
  if (window == nullptr) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid == vel::OWN_PID();
}

HWND find_own_window_by_title(std::string_view fragment) {
  OwnTitleSearch search{vel::wide(fragment)};
  EnumWindows(own_window_by_title_proc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

ForegroundOutcome force_foreground(HWND window, const vel::Clock& clock) {
  if (window == nullptr) return {};
  // Going topmost and straight back lifts the window above the ordinary ones without leaving it
  // pinned there.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kNoMoveSize | SWP_NOACTIVATE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kNoMoveSize | SWP_NOACTIVATE);
  BringWindowToTop(window);

  // Windows lets the thread that owns the foreground hand it on; join its input queue briefly.
  if (HWND front = GetForegroundWindow(); front != nullptr && front != window) {
    const DWORD front_thread = GetWindowThreadProcessId(front, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (front_thread != 0 && front_thread != self) {
      // Detached again only if the attach succeeded; left joined, the two threads would go on
      // sharing input state.
      const BOOL attached = AttachThreadInput(self, front_thread, TRUE);
      SetForegroundWindow(window);
      if (attached) AttachThreadInput(self, front_thread, FALSE);
    }
  }

  ForegroundOutcome outcome;
  // Tests the actual foreground window rather than what SetForegroundWindow returned. Three rounds
  // add at most 90 ms of sleep.
  while (GetForegroundWindow() != window && outcome.retries < 3) {
    ++outcome.retries;
    nudge_with_alt();  // a process that just had input may take the foreground
    clock.sleep(vel::Millis(30));
    SetForegroundWindow(window);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kNoMoveSize | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  outcome.foreground = GetForegroundWindow() == window;
  vel::logf("[fg] force_foreground 完成（重试 {} 次，前台={})", outcome.retries, outcome.foreground);
  return outcome;
}

void reveal_window(HWND window) {
  if (window == nullptr) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if (!IsWindowVisible(window)) show_without_activation(window);
}

// Looks the window up afresh on each pass, because it may not exist yet or may be replaced
// meanwhile. The sleeps add up to 90 × 16 = 1440 ms at most, spent on the calling thread.
HWND wait_for_own_window(std::string_view title_fragment, const vel::Clock& clock, Reveal how) {
  const bool quietly = how == Reveal::Quietly;
  HWND window = nullptr;
  for (int attempt = 0; attempt < 90; ++attempt) {
    window = find_own_window_by_title(title_fragment);
    if (window) {
      // Both commands bring a minimised window back, but SW_RESTORE also activates it.
      if (IsIconic(window)) ShowWindow(window, quietly ? SW_SHOWNOACTIVATE : SW_RESTORE);
      if (!IsWindowVisible(window)) {
        if (quietly) SetWindowPos(window, nullptr, 0, 0, 0, 0, kNoMoveSize | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else show_without_activation(window);
      }
      if (IsWindowVisible(window)) break;
    }
    clock.sleep(vel::Millis(16));
  }
  // A null window after the last pass is harmless here, as reveal_window returns at once.
  if (!quietly) reveal_window(window);
  return window;
}

void show_error_box(std::string_view caption, std::string_view message) {
  MessageBoxW(nullptr, vel::wide(message).c_str(), vel::wide(caption).c_str(),
              MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace shell
