// Rows of the page commands that show, collapse, pin and place the floating panel.
#pragma once
#include <span>

#include "shell/commands.h"

namespace webui {

std::span<const shell::CommandRow> float_command_rows();

// Closing the panel, by its page's close button or by the system (Alt+F4, the system menu's
// Close): it goes into the ball, hidden, and is never destroyed for it.
void close_float(shell::App& app);

}  // namespace webui
