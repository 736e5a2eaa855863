// Rows of the chat-window bridge's page commands over the delivery routines.
#include "chat/chat_commands.h"

#include <nlohmann/json.hpp>

#include "chat/chat_finder_win.h"
#include "chat/delivery.h"

namespace chat {

namespace {

// The page gets the delivery's text either way, as the status on success or as the reason for the
// rejection.
shell::PageReply reply(const DeliveryResult& result) {
  return result.ok ? shell::PageReply::ok(result.text) : shell::PageReply::reject(result.text);
}

shell::PageReply clipboard_write_cmd(shell::CommandContext&, shell::ArgReader& args) {
  const std::string text = args.string("text");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  // The optional holds an error text, so a value here means failure and an empty one success.
  if (auto err = clipboard_write(text)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply send_to_wechat_cmd(shell::CommandContext&, shell::ArgReader& args) {
  const std::string text = args.string("text");
  // Checked before delivering, because delivery overwrites the clipboard and presses keys.
  if (!args.ok()) return shell::PageReply::reject(args.error());
  // A rejection does not prove that nothing was pasted: when Ctrl+V went in but Enter failed, the
  // text already stands in the input box.
  return reply(send_to_wechat(text));
}

shell::PageReply paste_to_wechat_cmd(shell::CommandContext&, shell::ArgReader& args) {
  const std::string text = args.string("text");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  return reply(paste_to_wechat(text));
}

shell::PageReply debug_windows_cmd(shell::CommandContext&, shell::ArgReader&) {
  return shell::PageReply::ok(nlohmann::json(debug_windows()));
}

constexpr shell::CommandRow kRows[] = {
    {"clipboard_write", clipboard_write_cmd},
    {"send_to_wechat", send_to_wechat_cmd},
    {"paste_to_wechat", paste_to_wechat_cmd},
    {"debug_windows", debug_windows_cmd},
};

}  // namespace

// The span only views kRows, whose static storage keeps it valid after the return.
std::span<const shell::CommandRow> chat_command_rows() { return kRows; }

}  // namespace chat
