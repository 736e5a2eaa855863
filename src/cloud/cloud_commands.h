// The page command api_base: the server base address for the pages.
#pragma once
#include <span>

#include "shell/commands.h"

namespace cloud {

std::span<const shell::CommandRow> cloud_command_rows();

}  // namespace cloud
