// The data document file's rules that need no file system: its sibling names and which file's
// text a load returns.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/file.h"

namespace storage {

// velmarinth-data.json -> velmarinth-data.json.tmp / velmarinth-data.json.bak
std::filesystem::path data_temp_path(const std::filesystem::path& data_file);
std::filesystem::path data_backup_path(const std::filesystem::path& data_file);

using vel::FileRead;

enum class DataCopy { Main, Backup };

// The loaded text, or the error text of a failed load.
struct LoadResult {
  bool ok = false;
  std::string text_or_error;
};

// A missing data file loads as the empty text without looking at the backup; a data file that
// cannot be read, or is not UTF-8, falls back to the backup; when both fail the error names the
// data file's reason. `read` is asked for the backup only when it is needed.
LoadResult choose_loaded_text(bool main_exists, const std::function<FileRead(DataCopy)>& read);

// The reason given when a file's bytes are not UTF-8 text.
inline constexpr const char* kNotUtf8Text = "文件内容不是有效的 UTF-8 文本";

}  // namespace storage
