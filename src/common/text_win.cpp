// Conversions between the program's UTF-8 and Win32's UTF-16.
#include "common/text_win.h"

#include "common/text.h"

namespace vel {

std::wstring wide(std::string_view utf8) {
  std::u16string u = utf8_to_utf16(utf8);
  // Copies unit for unit, since wchar_t is 16 bits wide on Windows; malformed input has already
  // become U+FFFD.
  return std::wstring(u.begin(), u.end());
}

std::string narrow(std::wstring_view utf16) {
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

std::string win_error_text(DWORD code) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through this
  // argument, hence the cast and the later LocalFree. Inserts are ignored because no arguments are
  // supplied for them.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n && buf) {
    text = narrow(std::wstring_view(buf, n));
    LocalFree(buf);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (text.empty()) text = "错误代码 " + std::to_string(code);
  return text;
}

std::optional<std::string> read_env(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  // Zero means failure here, since a set but empty variable still needs room for its terminator.
  // The second call returns the length without that terminator, and the resize drops it.
  if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::wstring buf(n, L'\0');
  n = GetEnvironmentVariableW(name, buf.data(), n);
  buf.resize(n);
  // Checked before converting, because narrow would quietly turn an unpaired surrogate into
  // U+FFFD.
  for (size_t i = 0; i < buf.size(); ++i) {
    const wchar_t c = buf[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= buf.size() || buf[i + 1] < 0xDC00 || buf[i + 1] > 0xDFFF) return std::nullopt;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return narrow(buf);
}

}  // namespace vel
