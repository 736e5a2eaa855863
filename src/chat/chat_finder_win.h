// The chat window on the real desktop: reading windows and processes, finding and following the
// chat window, bringing it forward, and finding the program's own web windows by title.
#pragma once
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/chat_finder.h"

namespace chat {

// The chat window the floating panel is docked to; set and cleared by docking and by the
// commands that collapse the panel; the first choice of sending and pasting.
extern std::atomic<HWND> LAST_DOCKED_CHAT_HWND;
// LAST_FOUND_CHAT_HWND (`last_found`) and FOLLOW_CHAT_HWND (`follow`).
extern ChatMemory CHAT_MEMORY;
// Process id to lowercased exe name; entries are never refreshed (see delivery_view).
extern ExeNameCache EXE_NAME_CACHE;

inline WindowId id_of(HWND h) { return reinterpret_cast<WindowId>(h); }
inline HWND hwnd_of(WindowId id) { return reinterpret_cast<HWND>(id); }

// UTF-8; ill-formed UTF-16 becomes U+FFFD; empty when there is none.
std::string window_title(HWND window);
std::string window_class_name(HWND window);
// The visible frame: DWM extended frame bounds, else GetWindowRect; nullopt when both fail.
std::optional<Frame> window_frame(HWND window);
// Visible frame minus window rectangle, (0, 0) when either cannot be read.
FrameOffset dwm_frame_offset(HWND window);
// Everything the finder asks of one top-level window; nullopt when it is not a window.
std::optional<WindowInfo> read_window(HWND window);
// The same for a window whose process is known to be `pid`.
WindowInfo read_window_of(HWND window, DWORD pid);

// EnumWindows callback: appends worth-listing windows to the std::vector<WindowInfo> at `param`.
BOOL CALLBACK list_windows_proc(HWND window, LPARAM param);
std::vector<WindowInfo> list_windows();
// The windows as they are now; the processes from a new snapshot only when a window of a process
// new to the list appeared (ProcessListMemory), else from the one taken before.
Snapshot take_snapshot();

// Through EXE_NAME_CACHE: cheap enough for the docking loop.
bool is_chat_process(DWORD pid);
// Opens the process now: for paste and send targets, where a process id reused by another
// program must not count as chat because of an old cache entry.
bool is_chat_process_now(DWORD pid);

// The desktop as the docking code reads it (cached process names) and as a paste target is
// chosen (process names read afresh).
const DesktopView& docking_view();
const DesktopView& delivery_view();

bool is_usable_chat_window(HWND window);
// nullptr when no chat window can be found.
HWND find_chat_window();
struct ChatWindowHit {
  HWND window = nullptr;  // meaningless for NotFound
  ChatWindowState state = ChatWindowState::NotFound;
  std::optional<Frame> frame;  // as the search read it, when it did (ChatWindowFound)
  HWND foreground = nullptr;   // the window in front as the search read it
};
ChatWindowHit find_chat_window_state();
// SW_RESTORE without waiting for the window's thread (a maximised window returns to normal
// size, a hidden one is shown), then SetForegroundWindow; tray helper windows are left alone.
void activate_chat_window(HWND window);

// Body of the page command `debug_windows`.
std::vector<std::string> debug_windows();

}  // namespace chat
