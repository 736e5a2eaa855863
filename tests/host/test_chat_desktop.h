// A desktop made of plain records for the chat-window tests: windows in Z order, processes, the
// foreground window, and counts of the full snapshots taken and of the windows read whole.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "chat/chat_finder.h"
#include "chat/chat_names.h"

namespace chat_test {

using chat::Frame;
using chat::WindowId;
using chat::WindowInfo;

inline constexpr uint32_t kOwnPid = 7;

struct FakeDesktop {
  std::vector<WindowInfo> windows;  // every top-level window, topmost first
  std::vector<vel::ProcessEntry> processes;
  WindowId foreground = 0;
  int snapshots = 0;
  int window_reads = 0;

  WindowInfo* find(WindowId id) {
    auto it = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) { return w.window == id; });
    return it == windows.end() ? nullptr : &*it;
  }
  void close(WindowId id) {
    std::erase_if(windows, [&](const WindowInfo& w) { return w.window == id; });
  }
  std::string exe_of(uint32_t pid) const {
    for (const auto& p : processes)
      if (p.pid == pid) return p.exe_name;
    return {};
  }

  chat::DesktopView view() {
    chat::DesktopView v;
    v.foreground = [this] { return foreground; };
    v.window = [this](WindowId id) -> std::optional<WindowInfo> {
      ++window_reads;
      if (WindowInfo* w = find(id)) return *w;
      return std::nullopt;
    };
    v.process_of = [this](WindowId id) -> uint32_t {
      const WindowInfo* w = find(id);
      return w ? w->pid : 0;
    };
    v.is_chat_process = [this](uint32_t pid) { return chat::is_chat_exe_name(exe_of(pid)); };
    v.snapshot = [this] {
      ++snapshots;
      chat::Snapshot s{processes, {}};
      for (const auto& w : windows)
        if (chat::worth_listing(w)) s.windows.push_back(w);
      return s;
    };
    v.own_pid = kOwnPid;
    return v;
  }
};

// A visible, normal window with a readable frame.
inline WindowInfo window(WindowId id, uint32_t pid, std::string title, std::string cls,
                         Frame frame = {100, 100, 900, 700}) {
  return WindowInfo{std::move(title), std::move(cls), id, frame, pid, true, false, true};
}

inline WindowInfo minimised(WindowInfo w) {
  w.iconic = true;
  w.frame = {-32000, -32000, -31840, -31972};
  return w;
}

inline WindowInfo hidden(WindowInfo w) {
  w.visible = false;
  return w;
}

}  // namespace chat_test
