// Dispatch of one page call over a table of rows.
#include "shell/commands.h"

namespace shell {

std::optional<shell::PageReply> dispatch_in(std::span<const CommandRow> rows, CommandContext& ctx,
                                            const shell::PageCall& call) {
  for (const CommandRow& row : rows) {
    if (row.name != call.command) continue;
    ArgReader reader(call.command, call.args);
    return row.body(ctx, reader);
  }
  return std::nullopt;
}

}  // namespace shell
