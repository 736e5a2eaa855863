// What a chat window's event asks of docking: nothing, a follow of the docked window on the
// hook's thread, or a pass of the docking loop.
#include "docking/chat_event_hook.h"

namespace docking {

ChatEventReaction react_to_chat_event(const ChatEvent& e, const FollowState& follow, chat::WindowId followed,
                                      const std::function<bool(chat::WindowId)>& is_chat) {
  if (e.object_id != 0 || e.child_id != 0 || e.window == 0) return ChatEventReaction::Ignore;
  if (e.window == follow.docked) {
    const bool following = e.event == kEventLocationChange && follow.logged_in && follow.snap_on && !follow.ball;
    return following ? ChatEventReaction::Follow : ChatEventReaction::Wake;
  }
  // The window the finder follows belongs to a chat process for life: its process need not be
  // asked again (a round trip to the system for every move of a drag).
  if (e.window == followed) return ChatEventReaction::Wake;
  return is_chat(e.window) ? ChatEventReaction::Wake : ChatEventReaction::Ignore;
}

bool follows_at_once(const std::optional<chat::Frame>& chat_frame, bool front_is_own) {
  return chat_frame && !chat::is_parked(*chat_frame) && !front_is_own;
}

}  // namespace docking
