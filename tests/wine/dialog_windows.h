// Finds the dialog windows this process shows (a save dialog, its questions), for tests that
// answer them from a watcher thread.
#pragma once
#include <windows.h>

#include <cwchar>

namespace testing_support {

// A visible dialog window of this process other than `not_this`.
inline HWND find_dialog(HWND not_this = nullptr) {
  struct Search {
    HWND skip;
    HWND found = nullptr;
  } s{not_this};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (h != s->skip && pid == GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h)) {
          s->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Waits up to 9 s for such a dialog; null when none shows.
inline HWND wait_for_dialog(HWND not_this = nullptr) {
  for (int i = 0; i < 300; ++i) {
    if (HWND d = find_dialog(not_this)) return d;
    Sleep(30);
  }
  return nullptr;
}

}  // namespace testing_support
