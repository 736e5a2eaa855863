// The window-event hook on the real desktop: events of chat windows wake docking, and a move of
// the docked chat window is followed on the hook's own thread.
#include "docking/chat_event_hook_win.h"

#include "chat/chat_finder_win.h"

namespace docking {

namespace {

// The hook's callback gets no context, and an out-of-context hook calls it on the thread that
// installed it: each thread's routines sit in a cell of that thread.
thread_local ChatEventRoutines t_routines;

void CALLBACK on_chat_window_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  try {
    const FollowState follow = t_routines.follow_state ? t_routines.follow_state() : FollowState{};
    const ChatEventReaction reaction = react_to_chat_event(
        {event, chat::id_of(window), object, child}, follow, chat::CHAT_MEMORY.follow.load(std::memory_order_relaxed),
        [](chat::WindowId id) {
          DWORD pid = 0;
          return GetWindowThreadProcessId(chat::hwnd_of(id), &pid) != 0 && pid != 0 && chat::is_chat_process(pid);
        });
    if (reaction == ChatEventReaction::Follow && t_routines.follow) t_routines.follow(chat::id_of(window));
    else if (reaction != ChatEventReaction::Ignore && t_routines.wake) t_routines.wake->raise();
  } catch (...) {
    // Nothing may leave a WinEvent callback.
  }
}

}  // namespace

vel::UniqueWinEventHook install_chat_event_hook(ChatEventRoutines routines) {
  t_routines = std::move(routines);
  vel::UniqueWinEventHook hook(SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                               on_chat_window_event, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
  if (!hook) t_routines = {};
  return hook;
}

bool win_event_watch_loop(vel::Signal* wake) {
  ChatEventRoutines routines;
  routines.wake = wake;
  vel::UniqueWinEventHook hook = install_chat_event_hook(std::move(routines));
  if (!hook) return false;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

}  // namespace docking
