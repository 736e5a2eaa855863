// The page's own log line, exactly as sent plus a line feed, to standard error and debug.log.
#include "storage/dev_log.h"

#include <windows.h>

#include <string>

#include "storage/local_files.h"
#include "common/log.h"
#include "common/handle_win.h"

namespace storage {

void dev_log(shell::App& app, std::string_view msg) {
  vel::log_line(msg);
  LocalPath folder = app_data_folder(app);
  if (!folder) return;
  // Full sharing: people read, copy or delete the log while the program runs.
  vel::UniqueFileHandle file(CreateFileW((folder.path / L"debug.log").c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  std::string line(msg);
  line.push_back('\n');
  DWORD put = 0;
  WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
}

}  // namespace storage
