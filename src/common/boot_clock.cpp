// Start-up instant and elapsed milliseconds.
#include "common/boot_clock.h"

namespace vel {

// Measures time from one fixed instant, taken on the first call and then kept; a late first call
// makes later readings short.
std::chrono::steady_clock::time_point BOOT_INSTANT() {
  static const auto instant = std::chrono::steady_clock::now();
  return instant;
}

// The early return keeps a negative difference from wrapping to a huge unsigned number.
uint64_t ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

uint64_t ms_since_boot() { return ms_between(BOOT_INSTANT(), std::chrono::steady_clock::now()); }

}  // namespace vel
