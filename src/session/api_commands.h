// The page command api_base: the server base address for the pages.
#pragma once
#include <span>

#include "app/commands.h"

namespace session {

std::span<const app::CommandRow> api_command_rows();

}  // namespace session
