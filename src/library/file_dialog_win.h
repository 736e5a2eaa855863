// The panel's file dialog on the system's open and save dialogs.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace library {

// Modal to `owner` (save: GetSaveFileNameW, else GetOpenFileNameW) with the request of
// file_dialog_request; the chosen path, or none when the call returns false (a cancel or any
// failure of the dialog). Blocks the calling thread, whose messages the dialog goes on handling.
std::optional<std::string> file_dialog(HWND owner, bool save, std::string_view default_name);

}  // namespace library
