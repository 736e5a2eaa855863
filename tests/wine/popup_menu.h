// Popup menus as the tests meet them: the menu window (class "#32768") of a process once it
// shows, the entries it holds, and keys pressed into it.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/text_win.h"

namespace testing_support {

// The shown popup menu window of process `pid`, or null when none shows within `ms`.
inline HWND wait_for_popup_menu(DWORD pid, DWORD ms = 5000) {
  for (DWORD waited = 0; waited <= ms; waited += 10) {
    for (HWND h = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); h;
         h = FindWindowExW(nullptr, h, L"#32768", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(h, &owner);
      if (owner == pid && IsWindowVisible(h)) return h;
    }
    Sleep(10);
  }
  return nullptr;
}

inline void press_keys(HWND window, std::initializer_list<WORD> keys) {
  for (WORD k : keys) {
    PostMessageW(window, WM_KEYDOWN, k, 0);
    PostMessageW(window, WM_KEYUP, k, 0xC0000000);
  }
}

// The entries of the menu a menu window shows, in order, as UTF-8; "---" for a separator.
inline std::vector<std::string> popup_menu_entries(HWND menu_window) {
  std::vector<std::string> entries;
  HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menu_window, 0x01E1 /* MN_GETHMENU */, 0, 0));
  for (int i = 0, n = menu ? GetMenuItemCount(menu) : 0; i < n; ++i) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    entries.push_back(GetMenuItemID(menu, i) == 0 ? std::string("---") : vel::narrow(text));
  }
  return entries;
}

// Chooses the entry `text` by keyboard, as a user would: Down from the top to it, then Enter.
// False when the menu holds no such entry.
inline bool choose_popup_entry(HWND menu_window, const std::string& text) {
  int downs = 0;
  for (const std::string& entry : popup_menu_entries(menu_window)) {
    if (entry == "---") continue;
    ++downs;
    if (entry != text) continue;
    for (int i = 0; i < downs; ++i) press_keys(menu_window, {VK_DOWN});
    press_keys(menu_window, {VK_RETURN});
    return true;
  }
  return false;
}

}  // namespace testing_support
