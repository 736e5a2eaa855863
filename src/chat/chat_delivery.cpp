// The paste and send sequence over the desktop view and the injected operations.
#include "chat/chat_delivery.h"

namespace chat {

std::optional<WindowId> choose_target(WindowId docked, const DesktopView& view, ChatMemory& memory) {
  if (is_chat_target(view, docked)) return docked;
  return find_chat_window(view, memory);
}

bool target_in_front(const DesktopView& view, WindowId target) {
  const WindowId fg = view.foreground();
  if (fg == 0) return false;
  if (fg == target) return true;
  const std::optional<WindowInfo> front = view.window(fg);
  const std::optional<WindowInfo> chat = view.window(target);
  return front && chat && chat->pid != 0 && front->pid == chat->pid;
}

DeliveryResult deliver_text(std::string_view text, bool send, WindowId docked, const DesktopView& view,
                            ChatMemory& memory, const DeliveryOps& ops, const vel::Clock& clock) {
  if (!ops.set_clipboard(text)) return {false, std::string(kClipboardFailed)};
  const std::optional<WindowId> target = choose_target(docked, view, memory);
  if (!target) return {false, std::string(kNoChatWindow)};

  ops.activate(*target);
  clock.sleep(kActivationPause);
  // Keys go to whatever has the focus: without the chat window in front they would land in
  // another program.
  for (int looked = 0; !target_in_front(view, *target); ++looked) {
    if (looked == kFrontPolls) return {false, std::string(kNotInFront)};
    clock.sleep(kFrontPoll);
  }
  if (!ops.inject(KeyGroup::Paste)) return {false, std::string(kNotInFront)};
  if (!send) return {true, std::string(kPasted)};

  clock.sleep(kEnterPause);
  if (!ops.inject(KeyGroup::Send)) return {false, std::string(kPastedNotSent)};
  return {true, std::string(kSent)};
}

}  // namespace chat
