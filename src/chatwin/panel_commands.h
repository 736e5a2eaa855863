// Rows of the page commands that show, collapse, pin and place the floating panel.
#pragma once
#include <span>

#include "app/commands.h"

namespace chatwin {

std::span<const app::CommandRow> panel_command_rows();

}  // namespace chatwin
