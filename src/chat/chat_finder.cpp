// The chat-window decisions over plain records: usability, rules A to D, the remembered and the
// followed window, and the diagnostic lines.
#include "chat/chat_finder.h"

#include <unordered_set>

#include <fmt/format.h>

#include "chat/chat_names.h"

namespace chat {

namespace {

constexpr int kParked = -29999;  // Windows parks minimised windows at -32000

bool is_own(const DesktopView& view, uint32_t pid) { return view.own_pid != 0 && pid == view.own_pid; }

int64_t area(const Frame& f) { return int64_t{f.width()} * int64_t{f.height()}; }

}  // namespace

std::optional<Frame> pick_frame(std::optional<Frame> dwm_bounds, std::optional<Frame> window_rect) {
  return dwm_bounds ? dwm_bounds : window_rect;
}

FrameOffset frame_offset(std::optional<Frame> window_rect, std::optional<Frame> dwm_bounds) {
  if (!window_rect || !dwm_bounds) return {};
  return {dwm_bounds->left - window_rect->left, dwm_bounds->top - window_rect->top};
}

bool worth_listing(const WindowInfo& w) {
  return w.visible || (w.frame_read && w.frame.width() >= 300 && w.frame.height() >= 200);
}

bool is_parked(const Frame& f) { return f.left < kParked || f.top < kParked; }

bool is_usable_chat_window(const WindowInfo& w) {
  if (w.window == 0 || w.iconic) return false;
  if (is_tray_helper_window(w.class_name, w.title)) return false;
  if (!w.frame_read) return false;
  if (is_parked(w.frame)) return false;
  return w.frame.width() >= 300 && w.frame.height() >= 200;
}

std::optional<WindowId> choose_by_rules(const Snapshot& snapshot, uint32_t own_pid) {
  std::unordered_set<uint32_t> chat_pids;
  for (const vel::ProcessEntry& p : snapshot.processes)
    if (is_chat_exe_name(p.exe_name)) chat_pids.insert(p.pid);

  // Windows no rule may take: the program's own, tray helpers, minimised ones.
  auto passed_over = [&](const WindowInfo& w) {
    return (own_pid != 0 && w.pid == own_pid) || w.iconic || is_tray_helper_window(w.class_name, w.title);
  };
  auto on_screen = [](const Frame& f) { return f.left >= kParked && f.top >= kParked; };

  // A: the largest titled window of a chat process; on equal areas the higher one in Z order.
  const WindowInfo* best = nullptr;
  for (const WindowInfo& w : snapshot.windows) {
    if (!chat_pids.contains(w.pid) || passed_over(w) || w.title.empty()) continue;
    const Frame& f = w.frame;
    if (!on_screen(f) || f.right < kParked || f.bottom < kParked) continue;
    if (!best || area(f) > area(best->frame)) best = &w;
  }
  if (best) return best->window;

  // B: a chat application's title, whatever process shows it.
  for (const WindowInfo& w : snapshot.windows)
    if (!passed_over(w) && has_chat_title(w.title) && on_screen(w.frame)) return w.window;
  // C: a chat token anywhere in the class name.
  for (const WindowInfo& w : snapshot.windows)
    if (!passed_over(w) && has_chat_class(w.class_name) && on_screen(w.frame)) return w.window;
  // D: a large Qt main window of an application the lists do not know.
  for (const WindowInfo& w : snapshot.windows) {
    const Frame& f = w.frame;
    if (!passed_over(w) && is_qt_main_window_class(w.class_name) && f.left > -30000 && f.top > -30000 &&
        f.width() >= 600 && f.height() >= 400)
      return w.window;
  }
  return std::nullopt;
}

namespace {

// The window as read when it passes the test of a chat target, else nothing.
std::optional<WindowInfo> read_chat_target(const DesktopView& view, WindowId id) {
  if (id == 0) return std::nullopt;
  uint32_t pid = 0;
  if (view.process_of) {
    pid = view.process_of(id);
    if (pid == 0 || is_own(view, pid) || !view.is_chat_process(pid)) return std::nullopt;
  }
  std::optional<WindowInfo> w = pid != 0 && view.window_of_process ? view.window_of_process(id, pid) : view.window(id);
  if (!w || w->iconic || is_own(view, w->pid)) return std::nullopt;
  if (!view.is_chat_process(w->pid) || !is_usable_chat_window(*w)) return std::nullopt;
  return w;
}

// A usable chat window's frame is always one that was read.
ChatWindowFound snappable(const WindowInfo& w, WindowId fg) { return {w.window, ChatWindowState::Snappable, w.frame, fg}; }

// The search once the foreground window has been turned away: the remembered window, else the
// rules. `frame` gets the frame of a remembered window, which is read whole.
std::optional<WindowId> find_behind_foreground(const DesktopView& view, ChatMemory& memory,
                                               std::optional<Frame>* frame = nullptr) {
  const WindowId last = memory.last_found.load(std::memory_order_relaxed);
  if (const std::optional<WindowInfo> w = read_chat_target(view, last)) {
    if (frame) *frame = w->frame;
    return last;
  }

  const std::optional<WindowId> chosen = choose_by_rules(view.snapshot(), view.own_pid);
  if (chosen) memory.last_found.store(*chosen, std::memory_order_relaxed);
  return chosen;
}

}  // namespace

bool is_chat_target(const DesktopView& view, WindowId id) { return read_chat_target(view, id).has_value(); }

std::optional<WindowId> find_chat_window(const DesktopView& view, ChatMemory& memory) {
  const WindowId fg = view.foreground();
  if (is_chat_target(view, fg)) {
    memory.last_found.store(fg, std::memory_order_relaxed);
    return fg;
  }
  return find_behind_foreground(view, memory);
}

ChatWindowFound find_chat_window_state(const DesktopView& view, ChatMemory& memory) {
  const WindowId fg = view.foreground();
  if (const std::optional<WindowInfo> w = read_chat_target(view, fg)) {
    memory.follow.store(fg, std::memory_order_relaxed);
    return snappable(*w, fg);
  }

  const WindowId followed = memory.follow.load(std::memory_order_relaxed);
  if (followed != 0) {
    // A handle that is no longer a window is passed over and kept.
    if (const std::optional<WindowInfo> w = view.window(followed)) {
      if (view.is_chat_process(w->pid)) {
        if (w->iconic || !w->visible) return {followed, ChatWindowState::MinimisedOrHidden, std::nullopt, fg};
        if (!is_tray_helper_window(w->class_name, w->title) && is_usable_chat_window(*w)) return snappable(*w, fg);
      }
      memory.follow.store(0, std::memory_order_relaxed);
    }
  }

  // The foreground window was turned away above.
  std::optional<Frame> frame;
  const std::optional<WindowId> found = find_behind_foreground(view, memory, &frame);
  if (!found) return {0, ChatWindowState::NotFound, std::nullopt, fg};
  // Even a hidden window is followed; the next call reports it through the followed branch.
  memory.follow.store(*found, std::memory_order_relaxed);
  return {*found, ChatWindowState::Snappable, frame, fg};
}

bool needs_new_process_list(const ProcessListMemory& memory, const std::vector<WindowInfo>& windows) {
  if (!memory.taken) return true;
  for (const WindowInfo& w : windows)
    if (!memory.window_owners.contains(w.pid)) return true;
  return false;
}

void remember_search(ProcessListMemory& memory, const std::vector<WindowInfo>& windows,
                     std::optional<std::vector<vel::ProcessEntry>> taken) {
  if (taken) {
    // An empty list means the snapshot failed: the next search tries again.
    memory.taken = !taken->empty();
    memory.processes = std::move(*taken);
  }
  memory.window_owners.clear();
  for (const WindowInfo& w : windows) memory.window_owners.insert(w.pid);
}

std::vector<std::string> debug_window_lines(const std::vector<WindowInfo>& windows) {
  std::vector<std::string> lines;
  for (const WindowInfo& w : windows) {
    if (lines.size() == 60) break;
    lines.push_back(fmt::format("[pid={}] [{}] {} ({},{},{},{})", w.pid, w.class_name, w.title, w.frame.left,
                                w.frame.top, w.frame.right, w.frame.bottom));
  }
  return lines;
}

std::optional<std::string> ExeNameCache::name_of(uint32_t pid, const Resolver& resolve) {
  std::lock_guard guard(lock_);
  if (auto it = names_.find(pid); it != names_.end()) return it->second;
  std::optional<std::string> name = resolve(pid);
  if (name) names_.emplace(pid, *name);
  return name;
}

void ExeNameCache::remember(uint32_t pid, std::string name) {
  std::lock_guard guard(lock_);
  names_.emplace(pid, std::move(name));
}

}  // namespace chat
