// The panel's data file through the program's whole-file read and its replacing write.
#include "library/panel_data_file.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "common/file.h"
#include "storage/local_files.h"

namespace library {

std::filesystem::path panel_temp_path(const std::filesystem::path& data_file) {
  std::filesystem::path temp = data_file;
  temp += ".panel.tmp";
  return temp;
}

PanelData read_panel_data_file(const std::filesystem::path& data_file) {
  const vel::FileRead read = vel::read_whole_file(data_file);
  return read.bytes ? load_panel_data(*read.bytes) : PanelData{};
}

bool write_panel_data_file(const std::filesystem::path& data_file, std::string_view text) {
  // A read-only data file is left as it is. Wine's replacing rename would overwrite it anyway.
  const DWORD attributes = GetFileAttributesW(data_file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  const std::filesystem::path temp = panel_temp_path(data_file);
  if (!storage::replace_file(data_file, temp, text)) return true;
  DeleteFileW(temp.c_str());
  return false;
}

PanelData read_panel_data(shell::App* app) {
  if (!app) return {};
  const storage::LocalPath path = storage::data_file_path(*app);
  return path ? read_panel_data_file(*path) : PanelData{};
}

void save_panel_data(shell::App* app, const PanelModel& model) {
  if (!app) return;
  const storage::LocalPath path = storage::data_file_path(*app);
  if (!path) return;
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t now_ms = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  (void)write_panel_data_file(*path, panel_document_text(model.sub_cats, model.templates, now_ms));
}

}  // namespace library
