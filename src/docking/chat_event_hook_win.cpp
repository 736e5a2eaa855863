// The window-event hook thread on the real desktop: events of chat windows wake docking.
#include "docking/chat_event_hook.h"

#include <windows.h>

#include "chat/chat_finder_win.h"

namespace docking {

namespace {

// The hook callback gets no context: the flag reaches it through this cell; the first wins.
std::atomic<vel::Signal*> PUBLISHED_WAKE{nullptr};

void CALLBACK on_chat_window_event(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr) return;
  vel::Signal* wake = PUBLISHED_WAKE.load();
  if (wake == nullptr) return;
  // The window docking follows belongs to a chat process for life: its process need not be
  // asked again (a round trip to the wineserver, or to the system, for every move of a drag).
  if (chat::id_of(window) == chat::CHAT_MEMORY.follow.load(std::memory_order_relaxed)) {
    wake->raise();
    return;
  }
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) return;
  try {
    if (chat::is_chat_process(pid)) wake->raise();
  } catch (...) {
    // Nothing may leave a WinEvent callback.
  }
}

}  // namespace

bool win_event_watch_loop(vel::Signal* wake) {
  vel::Signal* unset = nullptr;
  PUBLISHED_WAKE.compare_exchange_strong(unset, wake);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                       on_chat_window_event, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) return false;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWinEvent(hook);
  return true;
}

}  // namespace docking
