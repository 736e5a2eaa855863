// The panel's file dialog as the system's call takes it: the path buffer holding the offered
// name, the list of filters, the default extension and the flags of the save and open modes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace library {

inline constexpr size_t kFileDialogUnits = 1024;  // the path buffer, in UTF-16 units
inline constexpr std::u16string_view kFileDialogExtension = u"csv";

// The system's flags, as its dialog structure takes them.
namespace file_flags {
inline constexpr uint32_t kOverwritePrompt = 0x2;
inline constexpr uint32_t kPathMustExist = 0x800;
inline constexpr uint32_t kFileMustExist = 0x1000;
}  // namespace file_flags

struct FileDialogRequest {
  std::u16string buffer;  // kFileDialogUnits units: the name, cut to leave a final zero, then zeros
  std::u16string filter;  // "CSV / JSON" *.csv;*.json, then "所有文件" *.*, each zero-ended, then a zero
  uint32_t flags = 0;     // save: overwrite prompt and path must exist; open: path and file must exist
};
FileDialogRequest file_dialog_request(bool save, std::string_view default_name);

// The chosen path: the buffer up to its first zero as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string file_dialog_path(std::u16string_view buffer);

}  // namespace library
