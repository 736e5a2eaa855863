// Clipboard, keystrokes and the paste and send routines on the real desktop. Bodies of the page
// commands clipboard_write, send_to_wechat and paste_to_wechat; the native panel calls them too.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_delivery.h"

namespace chat {

// The text as CF_UNICODETEXT; false when the clipboard is busy or any step fails (no retry).
bool clipboard_set_text(std::string_view text);
// Injects one key group with SendInput; true only when every record went in.
bool inject_keys(KeyGroup group);

// The error text, or nothing.
std::optional<std::string> clipboard_write(std::string_view text);
// Paste, then Enter.
DeliveryResult send_to_wechat(std::string_view text);
// Paste only.
DeliveryResult paste_to_wechat(std::string_view text);

}  // namespace chat
