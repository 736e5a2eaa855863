// RAII owners for Win32 handles: kernel objects, GDI objects, and the windows and WinEvent hooks of one thread.
#pragma once
#include <windows.h>

#include <utility>

namespace vel {

template <typename H, typename Close, H Invalid>
class Unique {
 public:
  Unique() = default;
  explicit Unique(H h) : h_(h) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) { reset(); h_ = std::exchange(o.h_, Invalid); }
    return *this;
  }
  ~Unique() { reset(); }
  void reset(H h = Invalid) {
    if (h_ != Invalid && h_ != nullptr) Close{}(h_);
    h_ = h;
  }
  [[nodiscard]] H get() const { return h_; }
  [[nodiscard]] H release() { return std::exchange(h_, Invalid); }
  explicit operator bool() const { return h_ != Invalid && h_ != nullptr; }

 private:
  H h_ = Invalid;
};

struct CloseHandleFn { void operator()(HANDLE h) const { CloseHandle(h); } };
struct DeleteObjectFn { void operator()(HGDIOBJ h) const { DeleteObject(h); } };
struct DestroyIconFn { void operator()(HICON h) const { DestroyIcon(h); } };
struct DeleteDcFn { void operator()(HDC h) const { DeleteDC(h); } };
struct DestroyWindowFn { void operator()(HWND h) const { DestroyWindow(h); } };
struct DestroyMenuFn { void operator()(HMENU h) const { DestroyMenu(h); } };
struct UnhookWinEventFn { void operator()(HWINEVENTHOOK h) const { UnhookWinEvent(h); } };

using UniqueHandle = Unique<HANDLE, CloseHandleFn, nullptr>;
// For APIs that signal failure with INVALID_HANDLE_VALUE (CreateFile, snapshots).
struct UniqueFileHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  UniqueFileHandle() = default;
  explicit UniqueFileHandle(HANDLE v) : h(v) {}
  UniqueFileHandle(const UniqueFileHandle&) = delete;
  UniqueFileHandle& operator=(const UniqueFileHandle&) = delete;
  UniqueFileHandle(UniqueFileHandle&& o) noexcept : h(std::exchange(o.h, INVALID_HANDLE_VALUE)) {}
  ~UniqueFileHandle() { if (h != INVALID_HANDLE_VALUE && h) CloseHandle(h); }
  [[nodiscard]] HANDLE get() const { return h; }
  explicit operator bool() const { return h != INVALID_HANDLE_VALUE && h; }
};
// The two handles a started process comes with. Wine reports a program of its host system (a
// shell script, say) as started without giving any: the process handle stays null and the thread
// member holds whatever was in its place, which may be the value of one of our own handles. Only
// a process handle makes the pair ours, so that nothing closes a handle it was never given.
struct StartedProcess {
  UniqueHandle process;
  UniqueHandle thread;
};
inline StartedProcess adopt_started_process(const PROCESS_INFORMATION& pi) {
  if (!pi.hProcess) return {};
  return {UniqueHandle(pi.hProcess), UniqueHandle(pi.hThread)};
}

template <typename T>
using UniqueGdi = Unique<T, DeleteObjectFn, nullptr>;
using UniqueIcon = Unique<HICON, DestroyIconFn, nullptr>;
using UniqueDc = Unique<HDC, DeleteDcFn, nullptr>;
// A window owned by the thread that created it; destroyed there.
using UniqueWindow = Unique<HWND, DestroyWindowFn, nullptr>;
using UniqueMenu = Unique<HMENU, DestroyMenuFn, nullptr>;
// A WinEvent hook, removed on the thread that installed it.
using UniqueWinEventHook = Unique<HWINEVENTHOOK, UnhookWinEventFn, nullptr>;

}  // namespace vel
