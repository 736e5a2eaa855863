// The device identifier from this machine's management tool.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>

#include "app/device_id.h"
#include "shell/commands.h"

namespace app {

// The identifier, or none when no source gave a value (the command then fails with
// kNoHardwareInfo). Starts three child processes one after another.
std::optional<std::string> device_fingerprint();
// One run of `exe` with the arguments: its standard output, or none when it could not start.
std::optional<std::string> run_tool_output(const std::wstring& exe, const std::array<const char*, 3>& args);

// The row of the page command `get_device_fingerprint`.
std::span<const shell::CommandRow> device_command_rows();

}  // namespace app
