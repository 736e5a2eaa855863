// Drives a tray icon as the notification area does: callback messages to the tray's window, and
// its popup menu by keyboard.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "shell/notify_area.h"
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
  HWND menu = nullptr;
  wait_until([&] {
    for (HWND h : windows_of_class(L"#32768", pid))
      if (IsWindowVisible(h)) menu = h;
    return menu != nullptr;
  });
  return menu;
}

inline void press_keys(HWND window, std::initializer_list<WORD> keys) {
  for (WORD k : keys) {
    PostMessageW(window, WM_KEYDOWN, k, 0);
    PostMessageW(window, WM_KEYUP, k, 0xC0000000);
  }
}

}  // namespace testing_support
