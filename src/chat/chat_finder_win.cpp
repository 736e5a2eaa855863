// Win32 reads behind the chat-window finder: windows, frames, the process list and exe names,
// and the program's own web windows by title.
#include "chat/chat_finder_win.h"

#include <dwmapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "chat/chat_names.h"
#include "common/own_pid.h"
#include "common/text.h"
#include "common/text_win.h"
#include "common/handle_win.h"
#include "shell/web_window.h"

namespace chat {

std::atomic<HWND> LAST_DOCKED_CHAT_HWND{nullptr};
ChatMemory CHAT_MEMORY;
ExeNameCache EXE_NAME_CACHE;

namespace {

std::string utf8_of(const wchar_t* units, size_t count) {
  return vel::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

Frame frame_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

std::optional<Frame> dwm_bounds(HWND window) {
  RECT r{};
  if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r))) return std::nullopt;
  return frame_of(r);
}

std::optional<Frame> window_rect(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return std::nullopt;
  return frame_of(r);
}

std::optional<std::string> exe_name_now(uint32_t pid) {
  vel::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  wchar_t path[260];
  DWORD size = 260;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return std::nullopt;
  return exe_name_of_path(utf8_of(path, size));
}

DWORD process_of(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

DesktopView make_view(bool (*chat_process)(DWORD)) {
  DesktopView view;
  view.foreground = [] { return id_of(GetForegroundWindow()); };
  view.window = [](WindowId id) { return read_window(hwnd_of(id)); };
  view.process_of = [](WindowId id) { return static_cast<uint32_t>(process_of(hwnd_of(id))); };
  view.window_of_process = [](WindowId id, uint32_t pid) -> std::optional<WindowInfo> {
    return read_window_of(hwnd_of(id), pid);
  };
  view.is_chat_process = [chat_process](uint32_t pid) { return chat_process(pid); };
  view.snapshot = take_snapshot;
  view.own_pid = vel::OWN_PID();
  return view;
}

}  // namespace

std::string window_title(HWND window) {
  // Most titles fit the first buffer, so one call reads them; each call on another process's
  // window is a round trip to the wineserver (or the window's thread).
  std::wstring buf(256, L'\0');
  int got = GetWindowTextW(window, buf.data(), static_cast<int>(buf.size()));
  if (got >= static_cast<int>(buf.size()) - 1) {
    const int length = GetWindowTextLengthW(window);
    buf.assign(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    got = GetWindowTextW(window, buf.data(), static_cast<int>(buf.size()));
  }
  return utf8_of(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

std::string window_class_name(HWND window) {
  wchar_t buf[256];
  const int got = GetClassNameW(window, buf, 256);
  return utf8_of(buf, got > 0 ? static_cast<size_t>(got) : 0);
}

std::optional<Frame> window_frame(HWND window) { return pick_frame(dwm_bounds(window), window_rect(window)); }

FrameOffset dwm_frame_offset(HWND window) { return frame_offset(window_rect(window), dwm_bounds(window)); }

namespace {

// What a top-level window shows without its names: its process, show state and frame. Its style
// says both whether it is minimised and whether it is visible (a top-level window has no parent
// to hide it) in one read.
WindowInfo read_window_shape(HWND window, DWORD pid) {
  WindowInfo w;
  w.pid = pid;
  w.window = id_of(window);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  w.iconic = (style & WS_MINIMIZE) != 0;
  w.visible = (style & WS_VISIBLE) != 0;
  if (auto frame = window_frame(window)) {
    w.frame = *frame;
    w.frame_read = true;
  }
  return w;
}

// The windows of other processes worth listing, as the rules read them. Each read of another
// process's window is a round trip to the wineserver (or to the window's thread), so a window is
// read only as far as it needs: its style and frame say whether it is worth listing at all, then
// its process passes our own windows over (never chat windows), and only then are its names read.
BOOL CALLBACK list_candidates_proc(HWND window, LPARAM param) {
  WindowInfo w = read_window_shape(window, 0);
  if (!worth_listing(w)) return TRUE;
  w.pid = process_of(window);
  if (w.pid == vel::OWN_PID()) return TRUE;
  w.title = window_title(window);
  w.class_name = window_class_name(window);
  reinterpret_cast<std::vector<WindowInfo>*>(param)->push_back(std::move(w));
  return TRUE;
}

}  // namespace

namespace {

// The class name of the window this thread read last. A window keeps its class for life, and
// the docking loop reads the window it follows many times a second; the class is the costliest
// of those reads (a round trip to the wineserver, or to the window's thread, each time).
struct ClassMemory {
  HWND window = nullptr;
  DWORD pid = 0;
  std::string class_name;
};
thread_local ClassMemory t_class;

std::string class_name_of(HWND window, DWORD pid) {
  if (t_class.window == window && t_class.pid == pid) return t_class.class_name;
  std::string name = window_class_name(window);
  // A read that failed (the window just went) is not kept.
  if (!name.empty()) t_class = {window, pid, name};
  return name;
}

}  // namespace

WindowInfo read_window_of(HWND window, DWORD pid) {
  WindowInfo w = read_window_shape(window, pid);
  // Reading a title sends WM_GETTEXT to a window of another thread of this process, which
  // waits for that thread (the ball's, say) to answer; our own windows are never chat windows,
  // so their titles are not read at all.
  if (pid != vel::OWN_PID()) w.title = window_title(window);
  w.class_name = class_name_of(window, pid);
  return w;
}

std::optional<WindowInfo> read_window(HWND window) {
  if (window == nullptr) return std::nullopt;
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0) return std::nullopt;  // no longer a window
  return read_window_of(window, pid);
}

BOOL CALLBACK list_windows_proc(HWND window, LPARAM param) {
  auto* out = reinterpret_cast<std::vector<WindowInfo>*>(param);
  if (std::optional<WindowInfo> w = read_window(window); w && worth_listing(*w)) out->push_back(std::move(*w));
  return TRUE;
}

std::vector<WindowInfo> list_windows() {
  std::vector<WindowInfo> windows;
  EnumWindows(list_windows_proc, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

Snapshot take_snapshot() {
  static std::mutex lock;
  static ProcessListMemory memory;
  Snapshot snap;
  EnumWindows(list_candidates_proc, reinterpret_cast<LPARAM>(&snap.windows));
  std::lock_guard guard(lock);
  std::optional<std::vector<vel::ProcessEntry>> taken;
  if (needs_new_process_list(memory, snap.windows)) taken = vel::list_processes();
  remember_search(memory, snap.windows, std::move(taken));
  snap.processes = memory.processes;
  return snap;
}

bool is_chat_process(DWORD pid) {
  const std::optional<std::string> name = EXE_NAME_CACHE.name_of(pid, exe_name_now);
  return name && is_chat_exe_name(*name);
}

bool is_chat_process_now(DWORD pid) {
  const std::optional<std::string> name = exe_name_now(pid);
  return name && is_chat_exe_name(*name);
}

const DesktopView& docking_view() {
  static const DesktopView view = make_view(is_chat_process);
  return view;
}

const DesktopView& delivery_view() {
  static const DesktopView view = make_view(is_chat_process_now);
  return view;
}

bool is_usable_chat_window(HWND window) {
  const std::optional<WindowInfo> w = read_window(window);
  return w && is_usable_chat_window(*w);
}

HWND find_chat_window() { return hwnd_of(find_chat_window(docking_view(), CHAT_MEMORY).value_or(0)); }

ChatWindowHit find_chat_window_state() {
  const ChatWindowFound found = find_chat_window_state(docking_view(), CHAT_MEMORY);
  return {hwnd_of(found.window), found.state, found.frame, hwnd_of(found.foreground)};
}

void activate_chat_window(HWND window) {
  if (is_tray_helper_window(window_class_name(window), window_title(window))) return;
  // Asynchronous: ShowWindow waits for the window's thread, so a frozen chat application would
  // freeze the caller (the event loop, for page commands). The pause before the keys covers
  // the restore, and a window that never comes forward gets no keys.
  ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(window);
}

std::vector<std::string> debug_windows() { return debug_window_lines(list_windows()); }

}  // namespace chat
