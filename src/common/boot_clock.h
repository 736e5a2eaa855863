// The start-up instant every [boot] line counts from.
#pragma once
#include <chrono>
#include <cstdint>

namespace vel {

// Takes the instant on its first call; `run` calls it first thing.
std::chrono::steady_clock::time_point BOOT_INSTANT();
// Whole milliseconds since BOOT_INSTANT; 0 when the clock reads earlier.
uint64_t ms_since_boot();
uint64_t ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);

}  // namespace vel
