// Ends the process for an impossible start-up state.
#include "common/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vel {

void fatal(std::string_view message, std::string_view cause) {
  std::string line(message);
  if (!cause.empty()) line += ": " + std::string(cause);
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace vel
