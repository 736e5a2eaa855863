// The server base address from the process environment and the build's default.
#include "session/api_base.h"

#include <windows.h>

#include "common/win_text.h"

#ifndef VEL_DEFAULT_API
#error "VEL_DEFAULT_API comes from the build setting VELMARINTH_DEFAULT_API"
#endif

namespace session {

namespace {

// None when the variable is absent or holds an unpaired surrogate (not Unicode text).
std::optional<std::string> read_env(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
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
  return vel::narrow(buf);
}

}  // namespace

std::string_view built_in_api_base() { return VEL_DEFAULT_API; }

std::string api_base() {
  const auto value = read_env(L"VELMARINTH_API");
  return api_base_from(value ? std::optional<std::string_view>(*value) : std::nullopt, built_in_api_base());
}

}  // namespace session
