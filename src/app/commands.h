// The program's page-command table: the handler over every subsystem's rows, and start-up's
// own command bodies.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/commands.h"

namespace app {

// The program's command handler, over the whole table.
std::optional<shell::PageReply> dispatch_command(shell::App& app, const shell::PageCall& call);

// Rows whose bodies need no Win32 call (commands_app.cpp).
std::span<const shell::CommandRow> app_command_rows();

// `open_url`'s checks: the trimmed link, or the rejection text.
struct UrlCheck {
  bool ok = false;
  std::string link_or_error;
};
UrlCheck check_url(std::string_view url);
// `open_url` itself: starts the browser on a checked link; nullopt, or the rejection text.
std::optional<std::string> open_url_body(std::string_view url);

}  // namespace app
