// The save dialog over GetSaveFileNameW.
#include "shell/file_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "common/text.h"
#include "common/text_win.h"

namespace shell {

// Turns the two texts into a filter list, runs the modal dialog over a fixed buffer and converts
// the result back to a narrow string.
std::optional<std::string> save_file_dialog(std::string_view default_name, std::string_view label,
                                            std::string_view extension) {
  // Pairs of label and pattern, each NUL-terminated, the list ended by a second NUL.
  std::wstring filter = vel::wide(label);
  // Pushed one by one, since appending L"\0" as a literal adds nothing. Label "Data" with "json"
  // gives Data, *.json, 所有文件, *.*, then the closing NUL.
  filter.push_back(L'\0');
  filter += L"*." + vel::wide(extension);
  filter.push_back(L'\0');
  filter += L"所有文件";
  filter.push_back(L'\0');
  filter += L"*.*";
  filter.push_back(L'\0');
  filter.push_back(L'\0');

  std::vector<wchar_t> file(1024, L'\0');
  const std::wstring name = vel::wide(default_name);
  // copy writes no terminator; stopping at 1023 characters leaves the last zero of the buffer in
  // place.
  name.copy(file.data(), std::min<size_t>(name.size(), file.size() - 1));
  const std::wstring def_ext = vel::wide(extension);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = def_ext.c_str();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;

  // The view ends at the first NUL, which drops the unused tail of the buffer.
  std::string path = vel::narrow(std::wstring_view(file.data()));
  if (vel::trim_unicode(path).empty()) return std::nullopt;
  return path;
}

}  // namespace shell
