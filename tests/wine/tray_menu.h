// Drives a tray icon as the notification area does: callback messages to the tray's window, and
// its popup menu by keyboard.
#pragma once
#include <windows.h>

#include "shell/notify_area.h"
#include "wine/popup_menu.h"
#include "wine/program_fixture.h"

namespace testing_support {

// The program's first icon has number 1.
inline void post_tray_mouse(HWND tray, UINT mouse_message) {
  PostMessageW(tray, shell::kTrayCallbackMessage, 1, mouse_message);
}

// Right-clicks the icon and returns the popup menu's window once it shows (null if it does not).
inline HWND open_tray_menu(HWND tray) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tray, &pid);
  post_tray_mouse(tray, WM_RBUTTONUP);
  return wait_for_popup_menu(pid);
}

}  // namespace testing_support
