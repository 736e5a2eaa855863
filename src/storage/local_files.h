// The local files in the application-data folder: the folder and file paths (the folder is
// created on every call), the data document's load and save, and the page commands over them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "storage/data_file.h"

namespace shell { struct App; }

namespace storage {

// A path in the application-data folder, or the error text of looking it up.
struct LocalPath {
  std::filesystem::path path;
  std::string error;  // empty when `path` is usable

  explicit operator bool() const { return error.empty(); }
  const std::filesystem::path& operator*() const { return path; }
  const std::filesystem::path* operator->() const { return &path; }
};

// The folder itself, created with its parents ("取应用数据目录失败: …", "创建数据目录失败: …").
LocalPath app_data_folder(shell::App& app);
LocalPath auth_file_path(shell::App& app);
LocalPath data_file_path(shell::App& app);

// The data document at `data_file`: its text ("" when the file does not exist), falling back to
// the backup when the file exists but cannot be read.
LoadResult load_data_file(const std::filesystem::path& data_file);
// Writes `contents` through the flushed temporary sibling, keeps the previous text as the
// backup (never a cut copy), and puts the new file in place with one replacing rename, so that
// the data file is never missing or partly written. nullopt on success, else the error text.
std::optional<std::string> save_data_file(const std::filesystem::path& data_file, std::string_view contents);

// Writes `contents` to the flushed file `temp` and renames it over `target` in one replacing
// step, so that `target` is never missing or partly written. `before_rename` runs once the
// temporary file is complete. A temporary file that could not be written whole is deleted;
// after a failed rename the new text stays in `temp`.
struct ReplaceFailure {
  bool writing_temp = false;  // false: the rename failed
  uint32_t code = 0;          // the system's error code
  std::string system_text;
};
std::optional<ReplaceFailure> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                           std::string_view contents,
                                           const std::function<void()>& before_rename = {});

// Deletes the data file and its backup and temporary siblings; failures are ignored.
void delete_data_files(const std::filesystem::path& data_file);

// Command bodies over the application-data folder.
LoadResult storage_load(shell::App& app);
std::optional<std::string> storage_save(shell::App& app, std::string_view contents);

}  // namespace storage
