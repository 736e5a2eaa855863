// Writes log lines to standard error under one lock so lines from threads never interleave.
#include "common/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace vel {

void log_line(std::string_view line) {
  static std::mutex lock;
  std::string whole(line);
  whole.push_back('\n');
  std::lock_guard guard(lock);
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vel
