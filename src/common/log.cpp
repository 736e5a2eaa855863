// Writes log lines to standard error under one lock so lines from threads never interleave.
#include "common/log.h"

#include <cstdio>
#include <mutex>
#include <string>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace vel {

void log_line(std::string_view line) {
  static std::mutex lock;
#ifdef _WIN32
  // Lines end with a bare line feed on every platform, as the readers of the log expect.
  static const int binary = _setmode(_fileno(stderr), _O_BINARY);
  (void)binary;
#endif
  std::string whole(line);
  whole.push_back('\n');
  std::lock_guard guard(lock);
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vel
