// The application-data folder's file paths.
#include "app/local_files.h"

#include <system_error>

#include "shell/app.h"

namespace app {

namespace {

// Builds both file paths through one helper that creates the data folder first; an unknown folder
// or a failed creation gives nullopt, while a folder that already exists is no error.
std::optional<std::filesystem::path> in_data_dir(shell::App& app, const char* name) {
  auto dir = shell::app_data_dir(app);
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return std::nullopt;
  return *dir / name;
}

}  // namespace

std::optional<std::filesystem::path> auth_file_path(shell::App& app) { return in_data_dir(app, "auth.json"); }
std::optional<std::filesystem::path> data_file_path(shell::App& app) {
  return in_data_dir(app, "velmarinth-data.json");
}

}  // namespace app
