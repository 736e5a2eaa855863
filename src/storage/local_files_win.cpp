// The application-data folder and the paths of the files in it.
#include "storage/local_files.h"

#include <windows.h>

#include "common/text_win.h"
#include "shell/app.h"

namespace storage {

namespace {

bool is_folder(const std::filesystem::path& p) {
  const DWORD attrs = GetFileAttributesW(p.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folder and every missing parent; an existing folder (made by another thread a
// moment ago included) is no error. The system's error code otherwise.
DWORD create_folder_tree(const std::filesystem::path& dir) {
  if (is_folder(dir)) return ERROR_SUCCESS;
  const std::filesystem::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir && parent != dir.root_path()) {
    if (const DWORD err = create_folder_tree(parent)) return err;
  }
  if (CreateDirectoryW(dir.c_str(), nullptr)) return ERROR_SUCCESS;
  const DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS && is_folder(dir)) return ERROR_SUCCESS;
  return err;
}

}  // namespace

LocalPath app_data_folder(shell::App& app) {
  auto dir = shell::app_data_dir(app);
  if (!dir) return {{}, "取应用数据目录失败: 无法取得漫游应用数据文件夹"};
  if (const DWORD err = create_folder_tree(*dir)) return {{}, "创建数据目录失败: " + vel::win_error_text(err)};
  return {*dir, {}};
}

namespace {

LocalPath in_data_folder(shell::App& app, const char* name) {
  LocalPath folder = app_data_folder(app);
  if (!folder) return folder;
  return {folder.path / name, {}};
}

}  // namespace

LocalPath auth_file_path(shell::App& app) { return in_data_folder(app, "auth.json"); }
LocalPath data_file_path(shell::App& app) { return in_data_folder(app, "velmarinth-data.json"); }

LoadResult storage_load(shell::App& app) {
  LocalPath path = data_file_path(app);
  if (!path) return {false, path.error};
  return load_data_file(path.path);
}

std::optional<std::string> storage_save(shell::App& app, std::string_view contents) {
  LocalPath path = data_file_path(app);
  if (!path) return path.error;
  return save_data_file(path.path, contents);
}

}  // namespace storage
