// The panel's data file through the program's whole-file read and its replacing write.
#include "library/panel_data_file.h"

#include <windows.h>

#include <chrono>
#include <cstdint>

#include "common/file.h"
#include "storage/local_files.h"

namespace library {

// Loads and saves the panel's document as whole files, holding nothing between calls. The `app`
// forms resolve the path and hand over to the path forms. A failed read and bytes that
// load_panel_data refuses both come back as empty PanelData. A save turns the model into text,
// writes it beside the file and swaps it in.
std::filesystem::path panel_temp_path(const std::filesystem::path& data_file) {
  std::filesystem::path temp = data_file;
  temp += ".panel.tmp";
  return temp;
}

PanelData read_panel_data_file(const std::filesystem::path& data_file) {
  const vel::FileRead read = vel::read_whole_file(data_file);
  return read.bytes ? load_panel_data(*read.bytes) : PanelData{};
}

namespace {

// A missing folder counts as Refused, like a denied one; a code not listed, such as a sharing
// violation, becomes Other.
SaveTrouble trouble_of(uint32_t code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return SaveTrouble::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return SaveTrouble::Refused;
    default:
      return SaveTrouble::Other;
  }
}

}  // namespace

SaveOutcome write_panel_data_file(const std::filesystem::path& data_file, std::string_view text) {
  // A read-only data file is left as it is. Wine's replacing rename would overwrite it anyway.
  const DWORD attributes = GetFileAttributesW(data_file.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing file would look
  // read-only and the first save would be refused.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return {SaveTrouble::ReadOnlyFile, {}};
  const std::filesystem::path temp = panel_temp_path(data_file);
  const auto failure = storage::replace_file(data_file, temp, text);
  if (!failure) return {};
  // The error is already held in `failure`, so the outcome of this delete cannot alter what is
  // reported.
  DeleteFileW(temp.c_str());
  return {trouble_of(failure->code), failure->system_text};
}

PanelData read_panel_data(shell::App* app) {
  if (!app) return {};
  const storage::LocalPath path = storage::data_file_path(*app);
  return path ? read_panel_data_file(*path) : PanelData{};
}

SaveOutcome save_panel_data(shell::App* app, const PanelModel& model) {
  // The same default outcome as a finished write, so a caller cannot tell the two apart.
  if (!app) return {};
  const storage::LocalPath path = storage::data_file_path(*app);
  if (!path) return {SaveTrouble::Other, path.error};
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, which the document reads as no time.
  const int64_t now_ms = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return write_panel_data_file(*path, panel_document_text(model.sub_cats, model.templates, now_ms));
}

}  // namespace library
