// Holds the clipboard open, as a busy program would, until told to let go.
//   clipboard_holder.exe HELD_EVENT RELEASE_EVENT
// Signals HELD_EVENT once the clipboard is open; closes it when RELEASE_EVENT is signalled
// (or after 60 s). Exit code 1 when the clipboard could not be opened.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, argv[2]);
  if (!held || !release) return 2;
  // Opened for a window, as programs do: Wine lets a second opener without a window in when the
  // holder has none either.
  HWND owner = CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!owner || !OpenClipboard(owner)) return 1;
  SetEvent(held);
  WaitForSingleObject(release, 60000);
  CloseClipboard();
  DestroyWindow(owner);
  CloseHandle(held);
  CloseHandle(release);
  return 0;
}
