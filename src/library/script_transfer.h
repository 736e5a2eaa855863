// The management page's export and import of scripts on the panel's UI thread: the order in which
// each asks for a file, reads or writes it, warns, asks and reports, over routines the program
// fills with the panel window's dialogs and boxes, the files and the import's worker.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/panel_model.h"
#include "library/script_import.h"

namespace library {

// The save dialog's offered name.
inline constexpr std::string_view kExportName = "话术导出.csv";
inline constexpr std::string_view kNothingToExport = "还没有话术可导出";
// "已导出 N 条到 PATH"
std::string export_done(size_t scripts, std::string_view path);
// "写入文件失败：REASON"
std::string export_failed(std::string_view reason);

// The system's file dialog owned by the panel window: save (true) or open mode, the name offered;
// the chosen path, or none when the user cancels or the dialog fails.
using FileDialog = std::function<std::optional<std::string>(bool save, std::string_view default_name)>;

// What the export reaches; an empty member is skipped (an empty dialog is a cancel).
struct ExportRoutines {
  FileDialog file_dialog;
  // Writes the bytes in one go, creating or replacing the file; none, or the reason it failed.
  std::function<std::optional<std::string>(const std::string& path, std::string_view bytes)> write_file;
  std::function<void(std::string_view text)> warn;
  std::function<void(std::string_view text)> toast;
};
// An empty library says so and opens no dialog. Otherwise the rows are made first, so the file
// holds the library as it was at the click whatever arrives while the dialog is open; a cancel
// is silent; a failed write warns (a partly written file stays), a write that worked says how
// many scripts went where.
void export_scripts_csv(const PanelModel& model, const ExportRoutines& routines);

// What the import reaches; an empty member is skipped (an empty dialog is a cancel, an empty
// `confirm` answers No, an empty reader fails).
struct ImportRoutines {
  FileDialog file_dialog;
  // The bytes, or why there are none; a file above kImportFileLimit is not read at all.
  std::function<ImportFile(const std::string& path)> read_file;
  NationalDecoder national;
  std::function<void(std::string_view text)> warn;
  std::function<bool(std::string_view question)> confirm;
  std::function<void(std::string_view text)> toast;
  // Hands the rows to the worker, which creates them on the server; a resync follows its end.
  std::function<void(std::optional<int64_t> fallback, ImportRows rows, CategorySnapshot snapshot)> start;
};
// Open dialog (a cancel is silent), the file read (a file too large is refused unread), its
// rows (each refusal a warning), the
// question with the number of rows; on Yes the categories as they are now, the worker, and
// "正在导入…". The panel's library is never changed here: the rows come back with a pull.
void import_scripts_file(const PanelModel& model, const ImportRoutines& routines);

}  // namespace library
