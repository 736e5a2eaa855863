// Writes an export to the path chosen in the save dialog, bytes exactly as the page gave them.
#include "app/export_file.h"

#include <windows.h>

#include "app/export_name.h"
#include "chatwin/file_dialog.h"
#include "common/log.h"
#include "common/win_handle.h"
#include "common/win_text.h"

namespace app {

// Resolves the name and filter first, then asks for a path, then writes, so a refused name never
// opens the dialog. The result takes one of three shapes: an error text, a path after the whole
// write, or neither when the dialog gives no path. The contents are written as bytes, with no
// conversion of text or line ends.
ExportResult export_file(std::string_view filename, std::string_view contents,
                         const std::optional<std::string>& filter_label,
                         const std::optional<std::string>& filter_ext) {
  const auto target = export_target(filename, filter_label, filter_ext);
  if (!target) return {std::nullopt, "文件名不能为空"};
  auto path = chatwin::save_file_dialog(target->name, target->label, target->extension);
  if (!path) return {};

  vel::UniqueFileHandle file(CreateFileW(vel::wide(*path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {std::nullopt, "写入失败: " + vel::win_error_text(GetLastError())};
  size_t done = 0;
  while (done < contents.size()) {
    // WriteFile takes a 32-bit count, so one call asks for at most 1 GiB; 2.5 GiB of contents
    // needs at least three calls.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file.get(), contents.data() + done, want, &put, nullptr))
      return {std::nullopt, "写入失败: " + vel::win_error_text(GetLastError())};
    done += put;
  }
  vel::log_line("[export] 已导出: " + *path);
  return {std::move(*path), {}};
}

}  // namespace app
