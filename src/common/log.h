// Log lines: one line of "[tag] text" on standard error, whole lines only, from any thread.
#pragma once
#include <string_view>
#include <fmt/format.h>

namespace vel {

void log_line(std::string_view line);

template <typename... Args>
void logf(fmt::format_string<Args...> f, Args&&... args) {
  log_line(fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace vel
