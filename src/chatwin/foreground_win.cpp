// Foreground, reveal and message-box services for the program's own windows, and the
// "TaskbarCreated" broadcast.
#include "chatwin/foreground.h"

#include "app/seams.h"
#include "chatwin/chat_window.h"
#include "common/log.h"
#include "common/win_text.h"

namespace chatwin {

namespace {

constexpr UINT kNoMoveSize = SWP_NOMOVE | SWP_NOSIZE;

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

}  // namespace

ForegroundOutcome force_foreground(HWND window, const Clock& clock) {
  if (window == nullptr) return {};
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kNoMoveSize | SWP_NOACTIVATE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kNoMoveSize | SWP_NOACTIVATE);
  BringWindowToTop(window);

  // Windows lets the thread that owns the foreground hand it on; join its input queue briefly.
  if (HWND front = GetForegroundWindow(); front != nullptr && front != window) {
    const DWORD front_thread = GetWindowThreadProcessId(front, nullptr);
    const DWORD self = GetCurrentThreadId();
    if (front_thread != 0 && front_thread != self) {
      const BOOL attached = AttachThreadInput(self, front_thread, TRUE);
      SetForegroundWindow(window);
      if (attached) AttachThreadInput(self, front_thread, FALSE);
    }
  }

  ForegroundOutcome outcome;
  while (GetForegroundWindow() != window && outcome.retries < 3) {
    ++outcome.retries;
    nudge_with_alt();  // a process that just had input may take the foreground
    clock.sleep(Millis(30));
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

HWND wait_for_own_window(std::string_view title_fragment, const Clock& clock) {
  HWND window = nullptr;
  for (int attempt = 0; attempt < 90; ++attempt) {
    window = find_own_window_by_title(title_fragment);
    if (window) {
      if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
      if (!IsWindowVisible(window)) show_without_activation(window);
      if (IsWindowVisible(window)) break;
    }
    clock.sleep(Millis(16));
  }
  reveal_window(window);
  return window;
}

void show_error_box(std::string_view caption, std::string_view message) {
  MessageBoxW(nullptr, vel::wide(message).c_str(), vel::wide(caption).c_str(),
              MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

}  // namespace chatwin

namespace app {

// Programs that keep tray icons add them again on this message; sent without waiting.
void broadcast_taskbar_created() {
  const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  if (message != 0) SendNotifyMessageW(HWND_BROADCAST, message, 0, 0);
}

}  // namespace app
