// Choosing the chat window: plain records of windows and processes, and the decisions taken over
// them. The Win32 side only reads the records; every choice is made here.
#pragma once
#include "common/process_list.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shell/window_options.h"

namespace chat {

using WindowId = std::uintptr_t;  // a window handle's value; 0 is no window
using Frame = shell::Rect;        // visible frame in screen pixels

// One top-level window as read from the system.
struct WindowInfo {
  std::string title;
  std::string class_name;
  WindowId window = 0;
  Frame frame;              // all zero when it could not be read
  uint32_t pid = 0;
  bool frame_read = false;  // the frame came from the DWM bounds or the window rectangle
  bool iconic = false;
  bool visible = false;
};

// The full picture, taken only when the cheap checks found nothing: every process and the
// listed windows in Z order, topmost first.
struct Snapshot {
  std::vector<vel::ProcessEntry> processes;
  std::vector<WindowInfo> windows;
};

// How the finder reads the desktop. The Win32 side answers from the system; tests answer from a
// table. `is_chat_process` is either the cached look-up (docking) or a fresh one (paste targets).
struct DesktopView {
  std::function<WindowId()> foreground;
  std::function<std::optional<WindowInfo>(WindowId)> window;  // nullopt: no longer a window
  // The window's process alone (0 when it is no window), so that a window of no chat process is
  // turned away before the costlier reads of `window`; when empty, `window` answers.
  std::function<uint32_t(WindowId)> process_of;
  // The same read as `window` for a window whose process `process_of` has just given (not 0),
  // so that the process is not asked again; when empty, `window` answers.
  std::function<std::optional<WindowInfo>(WindowId, uint32_t pid)> window_of_process;
  std::function<bool(uint32_t pid)> is_chat_process;
  std::function<Snapshot()> snapshot;
  uint32_t own_pid = 0;  // the program's own windows are never chat windows
};

enum class ChatWindowState { Snappable = 0, MinimisedOrHidden = 1, NotFound = 2 };

struct ChatWindowFound {
  WindowId window = 0;  // meaningless for NotFound
  ChatWindowState state = ChatWindowState::NotFound;
  // The window's frame as the search read it just now, when it read the window whole (not when
  // the rules chose it from a snapshot): a caller that goes on to place something beside the
  // window need not read the frame again.
  std::optional<Frame> frame;
  WindowId foreground = 0;  // the window in front as the search read it first
};

// What the finder remembers between calls. Unlocked words: concurrent callers may overwrite
// each other's choice, which is harmless because every use re-validates the handle.
struct ChatMemory {
  std::atomic<WindowId> last_found{0};  // the window find_chat_window returned last
  std::atomic<WindowId> follow{0};      // the window find_chat_window_state follows
};

// The DWM bounds when they could be read, else the window rectangle, else nothing.
std::optional<Frame> pick_frame(std::optional<Frame> dwm_bounds, std::optional<Frame> window_rect);
// Left and top distance of the visible frame from the window rectangle; (0, 0) unless both read.
struct FrameOffset {
  int dx = 0;
  int dy = 0;
  friend bool operator==(const FrameOffset&, const FrameOffset&) = default;
};
FrameOffset frame_offset(std::optional<Frame> window_rect, std::optional<Frame> dwm_bounds);

// A window goes into the snapshot when it is visible, or hidden but at least 300 x 200 (a chat
// application's main window closed to the tray).
bool worth_listing(const WindowInfo& w);
// A frame the system parked off-screen (a minimised window): a coordinate below -29999.
bool is_parked(const Frame& f);
// Docking and paste target: not minimised, not a tray helper, frame read, not parked
// off-screen, at least 300 x 200. Visibility is not asked.
bool is_usable_chat_window(const WindowInfo& w);

// Rules A to D over a snapshot: largest window of a chat process, then chat title, then chat
// class name, then a large Qt main window.
std::optional<WindowId> choose_by_rules(const Snapshot& snapshot, uint32_t own_pid);

// A usable window of a chat process and not one of the program's own: the test the foreground,
// the remembered and the docked window each have to pass.
bool is_chat_target(const DesktopView& view, WindowId id);

std::optional<WindowId> find_chat_window(const DesktopView& view, ChatMemory& memory);
ChatWindowFound find_chat_window_state(const DesktopView& view, ChatMemory& memory);

// The process list of the searches, kept between them. The rules read it only for processes that
// own listed windows, and a process keeps its exe name for life, so while every listed window
// belongs to a process that owned a listed window at the previous search too, the list taken
// then still answers; a new process snapshot (the costliest read of a search) is taken only when
// the window of a process new to the list of windows appears.
struct ProcessListMemory {
  std::vector<vel::ProcessEntry> processes;
  bool taken = false;                          // a snapshot with processes in it was taken
  std::unordered_set<uint32_t> window_owners;  // of the previous search
};
// Whether `windows` need a fresh process snapshot.
bool needs_new_process_list(const ProcessListMemory& memory, const std::vector<WindowInfo>& windows);
// After a search over `windows`: keeps the list just taken (if any) and the windows' owners.
void remember_search(ProcessListMemory& memory, const std::vector<WindowInfo>& windows,
                     std::optional<std::vector<vel::ProcessEntry>> taken);

// The diagnostic lines of `debug_windows`: at most the first 60 windows in Z order.
std::vector<std::string> debug_window_lines(const std::vector<WindowInfo>& windows);

// Process id to lowercased exe name, filled on first successful look-up and never changed, so
// the docking loop opens a process once. Failed look-ups are not kept and are tried again.
class ExeNameCache {
 public:
  using Resolver = std::function<std::optional<std::string>(uint32_t pid)>;
  // The lock is held across `resolve`, so one process is opened by one caller at a time.
  std::optional<std::string> name_of(uint32_t pid, const Resolver& resolve);
  // Seeds an entry as a look-up would have (the first entry for a pid stays).
  void remember(uint32_t pid, std::string name);

 private:
  std::mutex lock_;
  std::unordered_map<uint32_t, std::string> names_;
};

}  // namespace chat
