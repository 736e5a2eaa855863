// The paste and send routines wired to the real clipboard, window and keyboard.
#include "chat/delivery.h"

#include "chat/chat_finder_win.h"

namespace chat {

namespace {

// Built on the first call and shared by later ones. The initialisers follow the member order of
// DeliveryOps.
const DeliveryOps& desktop_ops() {
  static const DeliveryOps ops{
      clipboard_set_text,
      [](WindowId target) { activate_chat_window(hwnd_of(target)); },
      inject_keys,
  };
  return ops;
}

DeliveryResult deliver(std::string_view text, bool send) {
  // The docked window may be gone by now; deliver_text tests it and falls back to the finder.
  const WindowId docked = id_of(LAST_DOCKED_CHAT_HWND.load());
  return deliver_text(text, send, docked, delivery_view(), CHAT_MEMORY, desktop_ops(), vel::real_clock());
}

}  // namespace

std::optional<std::string> clipboard_write(std::string_view text) {
  if (!clipboard_set_text(text)) return std::string(kClipboardFailed);
  return std::nullopt;
}

// Blocks the caller: the pauses alone can reach 120 + 44 * 20 + 50 = 1050 ms.
DeliveryResult send_to_wechat(std::string_view text) { return deliver(text, true); }

DeliveryResult paste_to_wechat(std::string_view text) { return deliver(text, false); }

}  // namespace chat
