// The data document file on disk: whole-file read with the backup fallback, and the save that
// never leaves the data file missing or partly written.
#include <windows.h>

#include "app/local_files.h"
#include "common/win_handle.h"
#include "common/win_text.h"

namespace app {

namespace {

FileRead read_whole_file(const std::filesystem::path& path) {
  vel::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {std::nullopt, vel::win_error_text(GetLastError())};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {std::nullopt, vel::win_error_text(GetLastError())};
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr))
      return {std::nullopt, vel::win_error_text(GetLastError())};
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  bytes.resize(done);
  return {std::move(bytes), {}};
}

// Writes the whole text and flushes it to the disk before the handle closes.
DWORD write_flushed(const std::filesystem::path& path, std::string_view contents) {
  vel::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  size_t done = 0;
  while (done < contents.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file.get(), contents.data() + done, want, &put, nullptr)) return GetLastError();
    done += put;
  }
  if (!FlushFileBuffers(file.get())) return GetLastError();
  return ERROR_SUCCESS;
}

bool has_attributes(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

LoadResult load_data_file(const std::filesystem::path& data_file) {
  return choose_loaded_text(has_attributes(data_file), [&](DataCopy which) {
    return read_whole_file(which == DataCopy::Main ? data_file : data_backup_path(data_file));
  });
}

std::optional<ReplaceFailure> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                                           std::string_view contents, const std::function<void()>& before_rename) {
  if (const DWORD err = write_flushed(temp, contents)) return ReplaceFailure{true, vel::win_error_text(err)};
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

}  // namespace app
