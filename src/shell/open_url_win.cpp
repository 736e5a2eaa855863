// Starts the default browser on a checked link through rundll32's URL protocol handler.
#include <windows.h>

#include "common/handle_win.h"
#include "common/text_win.h"
#include "shell/open_url.h"

namespace shell {

std::optional<std::string> open_url(std::string_view url) {
  const UrlCheck check = check_url(url);
  if (!check.ok) return check.link_or_error;
  wchar_t system_dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "打开浏览器失败：" + vel::win_error_text(GetLastError());
  const std::wstring exe = std::wstring(system_dir, n) + L"\\rundll32.exe";
  std::wstring cmd = L"\"" + exe + L"\" url.dll,FileProtocolHandler " + vel::wide(check.link_or_error);
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi)) {
    return "打开浏览器失败：" + vel::win_error_text(GetLastError());
  }
  // Not waited for: the handles go at once.
  (void)vel::adopt_started_process(pi);
  return std::nullopt;
}

}  // namespace shell
