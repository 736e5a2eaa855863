// Finds the dialog windows this process shows (a save dialog, its questions), for tests that
// answer them from a watcher thread, the save dialog's file-name box, and a watcher that answers
// the next message box.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>
#include <thread>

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

constexpr int kFileNameBox = 0x47C;  // cmb13: the file-name box of the Explorer-style dialog

// The edit control of the save dialog's file-name box; null when it has none.
inline HWND file_name_edit(HWND dialog) {
  HWND box = GetDlgItem(dialog, kFileNameBox);
  if (!box) return nullptr;
  wchar_t cls[32] = {};
  GetClassNameW(box, cls, 32);
  if (wcscmp(cls, L"Edit") == 0) return box;
  // A combo box (ex) keeps its edit control a level or two down.
  HWND found = nullptr;
  EnumChildWindows(
      box,
      [](HWND c, LPARAM p) -> BOOL {
        wchar_t k[32] = {};
        GetClassNameW(c, k, 32);
        if (wcscmp(k, L"Edit") != 0) return TRUE;
        *reinterpret_cast<HWND*>(p) = c;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Answers the next dialog of this process with `button` from a thread of its own, and keeps what
// the box showed. Read the fields after join().
struct BoxAnswerer {
  bool found = false;
  std::wstring caption;
  std::wstring text;  // the message, its CR LF pairs as LF
  bool has_cancel = true;
  std::thread watcher;

  explicit BoxAnswerer(int button)
      : watcher([this, button] {
          HWND box = wait_for_dialog();
          if (!box) return;
          found = true;
          wchar_t buffer[1024] = {};
          GetWindowTextW(box, buffer, 1024);
          caption = buffer;
          GetDlgItemTextW(box, 0xFFFF, buffer, 1024);  // the message's static control
          for (const wchar_t* c = buffer; *c; ++c)
            if (*c != L'\r') text.push_back(*c);
          has_cancel = GetDlgItem(box, IDCANCEL) != nullptr;
          SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        }) {}
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  void join() {
    if (watcher.joinable()) watcher.join();
  }
  ~BoxAnswerer() { join(); }
};

}  // namespace testing_support
