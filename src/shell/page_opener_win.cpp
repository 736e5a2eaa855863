// Hands a web window's page address to a renderer, as VELMARINTH_PAGE_OPENER says: the system's
// URL handler, a line "label<TAB>address" appended to a file (tests open the address in a browser
// engine of their own), an app window of a browser engine sized like the web window, or nothing.
#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "common/handle_win.h"
#include "common/log.h"
#include "common/text_win.h"
#include "shell/app_internal_win.h"
#include "shell/page_opener.h"

namespace shell {

namespace {

void record_page(const std::string& file, const std::string& label, const std::string& url) {
  static std::mutex lock;
  std::lock_guard g(lock);
  if (FILE* f = _wfopen(vel::wide(file).c_str(), L"ab")) {
    const std::string line = label + "\t" + url + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

void open_app_window(const std::string& program, const WebWindowOptions& o, const std::string& url) {
  const int width = static_cast<int>(std::lround(o.inner_width));
  const int height = static_cast<int>(std::lround(o.inner_height));
  std::wstring cmd = vel::wide(app_window_command_line(program, url, width, height));
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    vel::logf("page opener: cannot start {} for window {}: {}", program, o.label, vel::win_error_text(GetLastError()));
    return;
  }
  (void)vel::adopt_started_process(pi);  // not waited for: the handles go at once
}

}  // namespace

void open_page(const WebWindowOptions& o, const std::string& url) {
  static const PageOpenerChoice choice = page_opener_choice(vel::read_env(L"VELMARINTH_PAGE_OPENER"));
  using Kind = PageOpenerChoice::Kind;
  switch (choice.kind) {
    case Kind::Nothing:
      return;
    case Kind::Record:
      record_page(choice.target, o.label, url);
      return;
    case Kind::AppWindow:
      if (!choice.target.empty()) open_app_window(choice.target, o, url);
      return;
    case Kind::SystemHandler:
      ShellExecuteW(nullptr, L"open", vel::wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return;
  }
}

}  // namespace shell
