// Hands a web window's page address to a renderer: the system's URL handler by default, or,
// with VELMARINTH_PAGE_OPENER=record:<file>, a line "label<TAB>address" appended to that file
// (tests open the address in a browser engine of their own), or nothing with "none".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <mutex>

#include "common/text_win.h"
#include "shell/app_internal_win.h"

namespace shell {

void open_page(const std::string& label, const std::string& url) {
  static const std::wstring setting = vel::wide(vel::read_env(L"VELMARINTH_PAGE_OPENER").value_or(""));
  if (setting == L"none") return;
  if (setting.starts_with(L"record:")) {
    static std::mutex lock;
    std::lock_guard g(lock);
    if (FILE* f = _wfopen(setting.substr(7).c_str(), L"ab")) {
      const std::string line = label + "\t" + url + "\n";
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
    return;
  }
  ShellExecuteW(nullptr, L"open", vel::wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace shell
