// The floor of the docking benchmark: the least a program can do to keep a window of its own
// beside a dragged chat window under this system. One thread owns the window, holds a WinEvent
// hook on location changes of other processes' windows, and answers each move of the chat
// window with one read of its place and one SetWindowPos of its own window, with the flags the
// program's docking uses for a quiet move. Nothing else: no search, no flags, no Z order.
//
//   dock_follower.exe CHAT_HWND_HEX
//
// It writes "ready" to its standard output once the hook is in place; then every line on its
// standard input is answered with the CPU milliseconds the window's thread has used so far.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

HWND g_chat = nullptr;
HWND g_window = nullptr;

void CALLBACK on_location_change(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (window != g_chat || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  RECT chat{};
  if (!GetWindowRect(g_chat, &chat)) return;
  SetWindowPos(g_window, nullptr, chat.right, chat.top, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOCOPYBITS |
                   SWP_DEFERERASE);
}

double thread_cpu_ms(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(thread, &created, &ended, &kernel, &user)) return 0;
  auto ms = [](FILETIME f) { return ((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// Answers the benchmark's questions from a thread of its own, which sleeps in the read between them.
DWORD WINAPI answer_questions(void* window_thread) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c = 0;
  DWORD got = 0;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    if (c != '\n') continue;
    std::printf("%.3f\n", thread_cpu_ms(static_cast<HANDLE>(window_thread)));
    std::fflush(stdout);
  }
  ExitProcess(0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  g_chat = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 16)));
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = L"VelmarinthDockFloor";
  if (!RegisterClassW(&wc)) return 3;
  // The size and styles of the panel's window.
  g_window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"dock floor", WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU,
                             900, 100, 380, 680, nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_window) return 4;
  ShowWindow(g_window, SW_SHOWNOACTIVATE);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                       on_location_change, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) return 5;
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, THREAD_QUERY_LIMITED_INFORMATION,
                  FALSE, 0);
  if (!CreateThread(nullptr, 64 * 1024, answer_questions, self, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)) return 6;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  UnhookWinEvent(hook);
  return 0;
}
