// The device identifier from this machine's management tool.
#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "app/device_id.h"
#include "shell/commands.h"

namespace app {

// The identifier, or none when no source gave a value (the command then fails with
// kNoHardwareInfo). Starts the system's tool three times, one run after another.
std::optional<std::string> device_fingerprint();
// The same with the tool at `exe`, each run limited to `per_run`.
std::optional<std::string> device_fingerprint(const std::wstring& exe, std::chrono::milliseconds per_run);
// One run of `exe` with the arguments: its standard output, or none when it could not start or
// did not end within `limit` (it is then killed).
std::optional<std::string> run_tool_output(const std::wstring& exe, const std::array<const char*, 3>& args,
                                           std::chrono::milliseconds limit = kToolRunLimit);

// The row of the page command `get_device_fingerprint`.
std::span<const shell::CommandRow> device_command_rows();

}  // namespace app
