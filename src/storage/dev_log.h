// A page's log line: to standard error and appended to debug.log in the application-data folder.
#pragma once
#include <string_view>

namespace shell { struct App; }

namespace storage {

// Never fails: once the line is on standard error, every later failure is silent.
void dev_log(shell::App& app, std::string_view msg);

}  // namespace storage
