// The page commands of the chat-window bridge: clipboard_write, send_to_wechat, paste_to_wechat
// and debug_windows.
#pragma once
#include <span>

#include "shell/commands.h"

namespace chat {

std::span<const shell::CommandRow> chat_command_rows();

}  // namespace chat
