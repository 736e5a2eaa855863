// A stand-in chat application for the desktop tests: one top-level window (title, class, place,
// size and show state from the command line) with an input box. Enter "sends" the box: it is
// counted, remembered and cleared, as a chat program does. Every change is written to the report
// file as JSON, so a test can read what arrived and when (QueryPerformanceCounter ticks).
//
//   fake_chat.exe --out=PATH [--title=T] [--class=C] [--x=N --y=N --w=N --h=N]
//                 [--state=normal|hidden|minimized|maximized] [--yield-to=HWND] [--hang=1]
//
// --yield-to makes the window hand the foreground to that window whenever it is activated, like
// a program that refuses to come forward. --hang stops answering messages once the window is
// up, like a program that froze. Moves, shows, hides, minimise and restore are reported to
// WinEvent hooks as Windows reports them (Wine raises none of these itself).
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "common/text.h"

namespace {

constexpr UINT WM_YIELD = WM_APP + 1;

struct Fake {
  std::filesystem::path out;
  HWND main = nullptr;
  HWND edit = nullptr;
  HWND yield_to = nullptr;
  WNDPROC edit_proc = nullptr;
  int enters = 0;
  std::string sent;
  int64_t changed = 0;
  int64_t entered = 0;
  bool minimised = false;
};
Fake g;

int64_t ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

std::string utf8(const std::wstring& w) {
  return vel::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

std::wstring edit_text() {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(g.edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(g.edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Written beside the report and renamed over it, so a reader never sees half a report.
void write_report() {
  nlohmann::json j = {{"hwnd", reinterpret_cast<uintptr_t>(g.main)}, {"enters", g.enters},
                      {"text", utf8(edit_text())}, {"sent", g.sent},
                      {"changed", g.changed}, {"entered", g.entered}};
  const std::string body = j.dump();
  std::filesystem::path tmp = g.out;
  tmp += L".tmp";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
  CloseHandle(f);
  for (int i = 0; i < 200 && !MoveFileExW(tmp.c_str(), g.out.c_str(), MOVEFILE_REPLACE_EXISTING); ++i) Sleep(1);
}

LRESULT CALLBACK edit_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN && wp == VK_RETURN) {
    ++g.enters;
    g.entered = ticks();
    g.sent = utf8(edit_text());
    SetWindowTextW(g.edit, L"");
    write_report();
    return 0;
  }
  if (msg == WM_CHAR && (wp == L'\r' || wp == L'\n')) return 0;
  return CallWindowProcW(g.edit_proc, h, msg, wp, lp);
}

LRESULT CALLBACK main_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        SetFocus(g.edit);
        if (g.yield_to) PostMessageW(h, WM_YIELD, 0, 0);
      }
      return 0;
    case WM_YIELD:
      SetForegroundWindow(g.yield_to);
      return 0;
    case WM_SETFOCUS:
      SetFocus(g.edit);
      return 0;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED && !g.minimised) NotifyWinEvent(EVENT_SYSTEM_MINIMIZESTART, h, OBJID_WINDOW, CHILDID_SELF);
      if (wp != SIZE_MINIMIZED && g.minimised) NotifyWinEvent(EVENT_SYSTEM_MINIMIZEEND, h, OBJID_WINDOW, CHILDID_SELF);
      g.minimised = wp == SIZE_MINIMIZED;
      if (g.edit) MoveWindow(g.edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, h, OBJID_WINDOW, CHILDID_SELF);
      if (pos->flags & SWP_SHOWWINDOW) NotifyWinEvent(EVENT_OBJECT_SHOW, h, OBJID_WINDOW, CHILDID_SELF);
      if (pos->flags & SWP_HIDEWINDOW) NotifyWinEvent(EVENT_OBJECT_HIDE, h, OBJID_WINDOW, CHILDID_SELF);
      break;  // DefWindowProc turns it into WM_MOVE and WM_SIZE
    }
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == g.edit && HIWORD(wp) == EN_CHANGE) {
        g.changed = ticks();
        write_report();
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

std::wstring option(const std::wstring& name, const std::wstring& fallback) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring value = fallback;
  const std::wstring prefix = L"--" + name + L"=";
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a.rfind(prefix, 0) == 0) value = a.substr(prefix.size());
  }
  LocalFree(argv);
  return value;
}

int number(const wchar_t* name, int fallback) { return std::stoi(option(name, std::to_wstring(fallback))); }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  g.out = option(L"out", L"fake_chat.json");
  g.yield_to = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(option(L"yield-to", L"0"), nullptr, 16)));
  const std::wstring cls = option(L"class", L"FakeChatWindow");
  const std::wstring state = option(L"state", L"normal");

  WNDCLASSEXW wc{sizeof wc};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = cls.c_str();
  if (!RegisterClassExW(&wc)) return 2;
  g.main = CreateWindowExW(0, cls.c_str(), option(L"title", L"微信").c_str(), WS_OVERLAPPEDWINDOW, number(L"x", 100),
                           number(L"y", 100), number(L"w", 800), number(L"h", 600), nullptr, nullptr, instance, nullptr);
  if (!g.main) return 3;
  RECT client{};
  GetClientRect(g.main, &client);
  g.edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, client.right,
                           client.bottom, g.main, nullptr, instance, nullptr);
  g.edit_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_proc)));

  if (state == L"normal") ShowWindow(g.main, SW_SHOWNOACTIVATE);
  else if (state == L"minimized") ShowWindow(g.main, SW_SHOWMINNOACTIVE);
  else if (state == L"maximized") ShowWindow(g.main, SW_SHOWMAXIMIZED);
  write_report();
  if (option(L"hang", L"0") == L"1") Sleep(INFINITE);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
