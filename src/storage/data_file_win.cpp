// The data document file on disk: whole-file read with the backup fallback, and the save that
// never leaves the data file missing or partly written.
#include <windows.h>

#include "storage/local_files.h"
#include "common/file.h"
#include "common/text_win.h"

namespace storage {

namespace {

bool has_attributes(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

LoadResult load_data_file(const std::filesystem::path& data_file) {
  return choose_loaded_text(has_attributes(data_file), [&](DataCopy which) {
    return vel::read_whole_file(which == DataCopy::Main ? data_file : data_backup_path(data_file));
  });
}

std::optional<ReplaceFailure> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                           std::string_view contents, const std::function<void()>& before_rename) {
  if (const DWORD err = vel::write_flushed(temp, contents)) return ReplaceFailure{true, vel::win_error_text(err)};
  if (before_rename) before_rename();
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return ReplaceFailure{false, vel::win_error_text(GetLastError())};
  return std::nullopt;
}

std::optional<std::string> save_data_file(const std::filesystem::path& data_file, std::string_view contents) {
  // The backup is a copy, so the data file stays in place until the rename swaps the new text
  // in. A failed copy leaves an older backup and does not stop the save.
  const auto keep_backup = [&] {
    if (has_attributes(data_file)) CopyFileW(data_file.c_str(), data_backup_path(data_file).c_str(), FALSE);
  };
  if (auto failure = replace_file(data_file, data_temp_path(data_file), contents, keep_backup))
    return (failure->writing_temp ? "写入临时文件失败: " : "替换数据文件失败: ") + failure->system_text;
  return std::nullopt;
}

void delete_data_files(const std::filesystem::path& data_file) {
  DeleteFileW(data_file.c_str());
  DeleteFileW(data_backup_path(data_file).c_str());
  DeleteFileW(data_temp_path(data_file).c_str());
}

}  // namespace storage
