// The page-command table: rows of name and body, and the dispatch of one call over them.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/command_args.h"
#include "shell/app.h"

namespace shell {

struct CommandContext {
  shell::App* app = nullptr;                 // the application handle (absent in host tests)
  const shell::ManagedStates* states = nullptr;
  std::string window;                        // label of the calling window
};

using CommandBody = shell::PageReply (*)(CommandContext&, ArgReader&);

struct CommandRow {
  std::string_view name;
  CommandBody body;
};

// Matches the name exactly against the rows; nullopt (not handled) when none matches. A body
// reads its arguments first and returns the reader's rejection before doing anything.
std::optional<shell::PageReply> dispatch_in(std::span<const CommandRow> rows, CommandContext& ctx,
                                            const shell::PageCall& call);

template <typename T>
T& shared(CommandContext& ctx) {
  return *ctx.states->get<T>();
}

}  // namespace shell
