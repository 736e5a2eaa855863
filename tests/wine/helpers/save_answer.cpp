// Answers another program's save dialog from outside, as a user would: waits for a visible
// dialog window of another process, types the path into its file-name box and presses Save.
//   save_answer.exe PATH [SECONDS]
// Exit code 0 once it pressed Save, 1 when no dialog showed within SECONDS (20 unless given),
// 2 on bad arguments, 3 when the dialog had no file-name box.
#include <windows.h>

#include <cwchar>
#include <cwctype>

#include "../dialog_windows.h"

namespace {

using testing_support::file_name_edit;
using testing_support::kFileNameBox;

HWND other_process_dialog() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        wchar_t cls[16] = {};
        GetClassNameW(h, cls, 16);
        if (pid != GetCurrentProcessId() && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(h) &&
            GetDlgItem(h, kFileNameBox)) {
          *reinterpret_cast<HWND*>(p) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || !*argv[1]) return 2;
  const int seconds = argc > 2 ? _wtoi(argv[2]) : 20;
  HWND dialog = nullptr;
  for (int i = 0; i < seconds * 20 && !dialog; ++i) {
    dialog = other_process_dialog();
    if (!dialog) Sleep(50);
  }
  if (!dialog) return 1;
  Sleep(300);  // let the dialog fill its controls
  HWND edit = file_name_edit(dialog);
  if (!edit) return 3;
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[1]));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return 0;
}
