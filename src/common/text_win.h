// UTF-8 <-> UTF-16 at the Win32 boundary, and the system's text for an error code.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vel {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The system's message for an error code, trimmed of its trailing line break.
std::string win_error_text(DWORD code);
// An environment variable as UTF-8; none when it is absent or not Unicode text (an unpaired
// surrogate).
std::optional<std::string> read_env(const wchar_t* name);

}  // namespace vel
