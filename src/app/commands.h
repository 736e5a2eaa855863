// The page-command table: rows of name and body, and the dispatch of one call over them.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/command_args.h"
#include "shell/app.h"

namespace app {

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

// The program's command handler, over the whole table.
std::optional<shell::PageReply> dispatch_command(shell::App& app, const shell::PageCall& call);

template <typename T>
T& shared(CommandContext& ctx) {
  return *ctx.states->get<T>();
}

// Rows whose bodies need no Win32 call (commands_app.cpp).
std::span<const CommandRow> app_command_rows();

// `open_url`'s checks: the trimmed link, or the rejection text.
struct UrlCheck {
  bool ok = false;
  std::string link_or_error;
};
UrlCheck check_url(std::string_view url);

}  // namespace app
