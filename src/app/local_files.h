// Paths of the local files in the application-data folder, which every call creates.
#pragma once
#include <filesystem>
#include <optional>

namespace shell { struct App; }

namespace app {

std::optional<std::filesystem::path> auth_file_path(shell::App& app);
std::optional<std::filesystem::path> data_file_path(shell::App& app);

}  // namespace app
