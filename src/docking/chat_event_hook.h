// The window-event hook: chat windows that move, minimise, show or hide wake docking, and a move
// of the chat window the panel is docked to moves the panel there and then, on the hook's thread.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "chat/chat_finder.h"
#include "common/signal.h"

namespace docking {

// The events the hook listens to, from minimise to location change, as the system numbers them.
inline constexpr uint32_t kEventMinimizeStart = 0x0016;
inline constexpr uint32_t kEventLocationChange = 0x800B;

// One event as the hook's callback receives it.
struct ChatEvent {
  uint32_t event = 0;
  chat::WindowId window = 0;
  int32_t object_id = 0;
  int32_t child_id = 0;
};

// Following on the hook's thread, as the docking passes and the shared flags leave it.
struct FollowState {
  // The chat window the last working pass docked the panel to; 0 once a pass did anything else.
  chat::WindowId docked = 0;
  bool logged_in = false;
  bool snap_on = false;
  bool ball = false;
};

enum class ChatEventReaction {
  Ignore,  // not an event of a chat window itself
  Follow,  // the docked chat window moved: the panel goes beside it now, on the hook's thread
  Wake,    // any other event of a chat window: the docking pass looks at it
};

// `followed` is the window the chat finder follows (a chat window's for life); `is_chat` looks the
// window's process up, and is asked only when neither that nor the docked window tells.
ChatEventReaction react_to_chat_event(const ChatEvent& e, const FollowState& follow, chat::WindowId followed,
                                      const std::function<bool(chat::WindowId)>& is_chat);

// Whether a follow moves the panel at once, from the chat window's frame as it reads now (none:
// no longer a window) and whether the window in front is one of ours: not when the chat window is
// gone or parked off-screen (minimised: the pass collapses the panel), nor while the user works in
// our window. What is not followed is handed to the docking pass.
bool follows_at_once(const std::optional<chat::Frame>& chat_frame, bool front_is_own);

// What the hook reaches; every member may be empty.
struct ChatEventRoutines {
  vel::Signal* wake = nullptr;
  std::function<FollowState()> follow_state;   // empty: nothing is followed on the hook's thread
  std::function<void(chat::WindowId)> follow;  // places the panel beside that chat window
};

// The hook thread: the hook, raising `wake` for every chat-window event, on a thread of its own
// with its message loop. Ends when that loop is told to quit, or at once when the hook cannot be
// installed (false).
bool win_event_watch_loop(vel::Signal* wake);

}  // namespace docking
