// Rows of the page commands that show, collapse, pin and place the floating panel.
#pragma once
#include <span>

#include "shell/commands.h"

namespace webui {

std::span<const shell::CommandRow> float_command_rows();

}  // namespace webui
