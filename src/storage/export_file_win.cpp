// Writes an export to the path chosen in the save dialog, bytes exactly as the page gave them.
#include "storage/export_file.h"

#include <windows.h>

#include "storage/export_name.h"
#include "shell/file_dialog.h"
#include "common/log.h"
#include "common/file.h"
#include "common/text_win.h"

namespace storage {

ExportResult export_file(std::string_view filename, std::string_view contents,
                         const std::optional<std::string>& filter_label,
                         const std::optional<std::string>& filter_ext) {
  const auto target = export_target(filename, filter_label, filter_ext);
  if (!target) return {std::nullopt, "文件名不能为空"};
  auto path = shell::save_file_dialog(target->name, target->label, target->extension);
  if (!path) return {};

  // Flushed, so a file the user opens at once holds the whole export.
  if (const uint32_t err = vel::write_flushed(std::filesystem::path(vel::wide(*path)), contents))
    return {std::nullopt, "写入失败: " + vel::win_error_text(err)};
  vel::log_line("[export] 已导出: " + *path);
  return {std::move(*path), {}};
}

}  // namespace storage
