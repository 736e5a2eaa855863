// Sibling names of the data file and the choice between the data file and its backup.
#include "storage/data_file.h"

#include "common/text.h"

namespace storage {

std::filesystem::path data_temp_path(const std::filesystem::path& data_file) {
  return std::filesystem::path(data_file).replace_extension("json.tmp");
}

std::filesystem::path data_backup_path(const std::filesystem::path& data_file) {
  return std::filesystem::path(data_file).replace_extension("json.bak");
}

namespace {

// A read whose bytes are not UTF-8 counts as a failed read.
FileRead as_text(FileRead r) {
  if (r.bytes && !vel::is_valid_utf8(*r.bytes)) {
    r.bytes.reset();
    r.error = kNotUtf8Text;
  }
  return r;
}

}  // namespace

LoadResult choose_loaded_text(bool main_exists, const std::function<FileRead(DataCopy)>& read) {
  if (!main_exists) return {true, std::string()};
  FileRead main = as_text(read(DataCopy::Main));
  if (main.bytes) return {true, std::move(*main.bytes)};
  FileRead backup = as_text(read(DataCopy::Backup));
  if (backup.bytes) return {true, std::move(*backup.bytes)};
  return {false, "读取数据失败: " + main.error};
}

}  // namespace storage
