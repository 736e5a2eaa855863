// The export's and the import's steps on the panel's UI thread.
#include "library/script_transfer.h"

#include "library/script_csv.h"

namespace library {

// Runs the export and the import as plain sequences over the caller's routines, each returning as
// soon as a step gives nothing to go on. The export turns the model into records, then into CSV
// bytes for the writer. The import passes the file's bytes through read_import_file and hands the
// rows to `start`. Both take the model as const.
std::string export_done(size_t scripts, std::string_view path) {
  return "已导出 " + std::to_string(scripts) + " 条到 " + std::string(path);
}

std::string export_failed(std::string_view reason) { return "写入文件失败：" + std::string(reason); }

void export_scripts_csv(const PanelModel& model, const ExportRoutines& r) {
  if (model.templates.empty()) {
    if (r.toast) r.toast(kNothingToExport);
    return;
  }
  const std::vector<CsvRecord> rows = export_rows(model);
  const std::optional<std::string> path = r.file_dialog ? r.file_dialog(true, kExportName) : std::nullopt;
  if (!path) return;
  // Without a writer the failure is an empty reason rather than none, so the warning still comes.
  const std::optional<std::string> failure =
      r.write_file ? r.write_file(*path, csv_bytes(rows)) : std::optional<std::string>("");
  if (failure) {
    if (r.warn) r.warn(export_failed(*failure));
    return;
  }
  // One record is not counted as a script: 13 records are reported as 12. The count is unsigned,
  // so `rows` must hold at least one.
  if (r.toast) r.toast(export_done(rows.size() - 1, *path));
}

void import_scripts_file(const PanelModel& model, const ImportRoutines& r) {
  const std::optional<std::string> path = r.file_dialog ? r.file_dialog(false, "") : std::nullopt;
  if (!path) return;
  const auto warn = [&r](std::string_view text) {
    if (r.warn) r.warn(text);
  };
  const ImportFile file = r.read_file ? r.read_file(*path) : ImportFile{};
  // Tested before the bytes, because a file refused for its size has none either and would be
  // reported as unreadable.
  if (file.too_large) return warn(kFileTooLarge);
  if (!file.bytes) return warn(kReadFailed);
  ImportRead read = read_import_file(*path, *file.bytes, r.national);
  if (read.warning) return warn(*read.warning);
  if (!r.confirm || !r.confirm(import_question(read.rows.size()))) return;
  // The categories as they are once the user said yes: a pull may have changed them meanwhile.
  CategorySnapshot snapshot = category_snapshot(model.sub_cats);
  // Worked out before the next step moves the snapshot away.
  const std::optional<int64_t> fallback = fallback_category(snapshot);
  if (r.start) r.start(fallback, std::move(read.rows), std::move(snapshot));
  if (r.toast) r.toast(kImporting);
}

}  // namespace library
