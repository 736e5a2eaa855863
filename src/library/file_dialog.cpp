// The file dialog's buffer, filters and flags, and the chosen path.
#include "library/file_dialog.h"

#include <algorithm>

#include "common/text.h"

namespace library {

FileDialogRequest file_dialog_request(bool save, std::string_view default_name) {
  using namespace std::string_view_literals;
  FileDialogRequest request;
  request.buffer.assign(kFileDialogUnits, u'\0');
  const std::u16string name = vel::utf8_to_utf16(default_name);
  // At most 1023 units are copied, so the last stays zero and ends even an overlong name.
  std::copy_n(name.begin(), std::min(name.size(), kFileDialogUnits - 1), request.buffer.begin());
  // The sv suffix keeps the embedded zeros; a plain pointer would end the string after CSV / JSON.
  request.filter = u"CSV / JSON\0*.csv;*.json\0所有文件\0*.*\0\0"sv;
  request.flags = save ? file_flags::kOverwritePrompt | file_flags::kPathMustExist
                       : file_flags::kPathMustExist | file_flags::kFileMustExist;
  return request;
}

std::string file_dialog_path(std::u16string_view buffer) {
  // Without a zero, find gives npos and substr takes the whole buffer.
  return vel::utf16_to_utf8(buffer.substr(0, buffer.find(u'\0')));
}

}  // namespace library
