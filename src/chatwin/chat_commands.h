// The page commands of the chat-window bridge: clipboard_write, send_to_wechat, paste_to_wechat
// and debug_windows.
#pragma once
#include <span>

#include "app/commands.h"

namespace chatwin {

std::span<const app::CommandRow> chatwin_command_rows();

}  // namespace chatwin
