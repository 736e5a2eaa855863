// The program's page-command table: the handler over every subsystem's rows, and start-up's
// own command bodies.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands.h"

namespace app {

// The program's command handler, over the whole table.
std::optional<shell::PageReply> dispatch_command(shell::App& app, const shell::PageCall& call);

// The names of the whole table, in the order the rows are registered.
std::vector<std::string_view> command_names();

// Rows whose bodies need no Win32 call (commands_app.cpp).
std::span<const shell::CommandRow> app_command_rows();

}  // namespace app
