// Reads environment variables through the wide Win32 call and rejects text that is not Unicode.
#include <windows.h>

#include "common/env.h"
#include "common/win_text.h"

namespace vel {

std::optional<std::string> env_utf8(const wchar_t* name) {
  SetLastError(0);
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring buf(n, L'\0');
  n = GetEnvironmentVariableW(name, buf.data(), n);
  buf.resize(n);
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
