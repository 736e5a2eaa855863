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
  if (const DWORD err = vel::write_flushed(temp, contents)) {
    // A cut temporary file is of no use to anyone and may hold the last of a full disk.
    DeleteFileW(temp.c_str());
    return ReplaceFailure{true, err, vel::win_error_text(err)};
  }
  if (before_rename) before_rename();
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    return ReplaceFailure{false, err, vel::win_error_text(err)};
  }
  return std::nullopt;
}

namespace {

// The backup: the data file as it is now under the backup's name, never a cut copy. A second name
// for the same file writes nothing, so neither a full disk nor a crash can cut it; where the file
// system has no second names, a copy through a temporary file and a replacing rename. The old
// backup goes first: when neither works there is no backup rather than a stale or a cut one.
void keep_backup(const std::filesystem::path& data_file) {
  const std::filesystem::path backup = data_backup_path(data_file);
  DeleteFileW(backup.c_str());
  if (CreateHardLinkW(backup.c_str(), data_file.c_str(), nullptr)) return;
  const vel::FileRead now = vel::read_whole_file(data_file);
  if (!now.bytes) return;
  std::filesystem::path temp = backup;
  temp += ".tmp";
  if (replace_file(backup, temp, *now.bytes)) DeleteFileW(temp.c_str());
}

}  // namespace

std::optional<std::string> save_data_file(const std::filesystem::path& data_file, std::string_view contents) {
  // The backup is made once the new text is safely in the temporary file, and the data file stays
  // in place until the rename swaps the new text in. A backup that cannot be made does not stop
  // the save.
  const auto backup = [&] {
    if (has_attributes(data_file)) keep_backup(data_file);
  };
  if (auto failure = replace_file(data_file, data_temp_path(data_file), contents, backup))
    return (failure->writing_temp ? "写入临时文件失败: " : "替换数据文件失败: ") + failure->system_text;
  return std::nullopt;
}

void delete_data_files(const std::filesystem::path& data_file) {
  DeleteFileW(data_file.c_str());
  DeleteFileW(data_backup_path(data_file).c_str());
  DeleteFileW(data_temp_path(data_file).c_str());
}

}  // namespace storage
