// The system's modal save dialog.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Offers `default_name` with two filters: `label` (*.`extension`, preselected) and "所有文件"
// (*.*); a name typed without extension gets `extension`. The chosen full path, or none when
// the user cancels, the dialog fails or the path is blank. Blocks the calling thread.
std::optional<std::string> save_file_dialog(std::string_view default_name, std::string_view label,
                                            std::string_view extension);

}  // namespace shell
