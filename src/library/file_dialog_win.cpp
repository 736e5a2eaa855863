// The file dialog over GetSaveFileNameW and GetOpenFileNameW.
#include "library/file_dialog_win.h"

#include <commdlg.h>

#include "library/file_dialog.h"

namespace library {

static_assert(file_flags::kOverwritePrompt == OFN_OVERWRITEPROMPT && file_flags::kPathMustExist == OFN_PATHMUSTEXIST &&
              file_flags::kFileMustExist == OFN_FILEMUSTEXIST);
// The casts below pass char16_t text as wchar_t, which needs units of equal size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::optional<std::string> file_dialog(HWND owner, bool save, std::string_view default_name) {
  FileDialogRequest request = file_dialog_request(save, default_name);
  const std::u16string extension(kFileDialogExtension);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = reinterpret_cast<const wchar_t*>(request.filter.c_str());
  ofn.nFilterIndex = 1;
  // Read as the offered name, then overwritten with the chosen path, so request must outlive the
  // call.
  ofn.lpstrFile = reinterpret_cast<wchar_t*>(request.buffer.data());
  // Counted in UTF-16 units, not bytes: 1024.
  ofn.nMaxFile = static_cast<DWORD>(request.buffer.size());
  ofn.lpstrDefExt = reinterpret_cast<const wchar_t*>(extension.c_str());
  ofn.Flags = request.flags;
  const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // After a cancel the buffer may still hold the offered name, so it is not read.
  if (!chosen) return std::nullopt;
  return file_dialog_path(request.buffer);
}

}  // namespace library
