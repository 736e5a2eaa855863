// Periodic working-set trimming of the program and its web-view processes: the settings from the
// environment, the pass that decides whether the user is busy with the program, which processes
// are ours, and the summary line.
#pragma once
#include "common/process_list.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr uint64_t kTrimIntervalDefaultMs = 5000;
inline constexpr uint64_t kTrimIdleDefaultMs = 3000;
// The pause between passes is kept within this range, whatever the interval asks for.
inline constexpr uint64_t kTrimPauseMinMs = 200;
inline constexpr uint64_t kTrimPauseMaxMs = 24ull * 60 * 60 * 1000;
inline constexpr uint64_t kTrimSummaryThresholdBytes = 60ull * 1024 * 1024;

// Trimmed text of an optional "+" and decimal digits that fits 64 bits; `fallback` otherwise, and
// when the variable is absent or not Unicode (nullopt).
uint64_t env_u64_or(std::optional<std::string_view> value, uint64_t fallback);

struct ReclaimSettings {
  uint64_t interval_ms = kTrimIntervalDefaultMs;  // as read; the pause clamps it
  uint32_t idle_threshold_ms = kTrimIdleDefaultMs;
  bool debug = false;
};
// From the values of VELMARINTH_TRIM_INTERVAL_MS, VELMARINTH_TRIM_IDLE_MS, VELMARINTH_TRIM_DEBUG.
// An idle value beyond 32 bits saturates; debug is on only for a trimmed "1".
ReclaimSettings reclaim_settings(std::optional<std::string_view> interval, std::optional<std::string_view> idle,
                                 std::optional<std::string_view> debug);
uint64_t reclaim_pause_ms(uint64_t interval_ms);
std::string reclaim_start_line(const ReclaimSettings& settings);

// Milliseconds since the last input by the 32-bit tick count (wrapping); 0 when unknown.
uint32_t input_idle_ms(uint32_t now_tick, std::optional<uint32_t> last_input_tick);

// The own process first, then every "msedgewebview2.exe" (any ASCII case) whose ancestry reaches
// the own process within 8 generations, in list order.
std::vector<uint32_t> trim_targets(uint32_t own_pid, std::span<const vel::ProcessEntry> processes);

struct TrimResult {
  uint32_t count = 0;   // processes whose working set was emptied
  uint64_t before = 0;  // bytes, every target that could be opened
  uint64_t after = 0;   // bytes, the processes counted
};
// The summary line once `before` reaches 60 MiB.
std::optional<std::string> trim_summary_line(const TrimResult& result);

// What one pass reaches of the system.
struct ReclaimPorts {
  std::function<void(uint64_t ms)> sleep;
  std::function<bool()> foreground_is_own;
  std::function<bool()> cursor_on_own;
  std::function<uint32_t()> idle_ms;
  std::function<TrimResult()> trim;
  std::function<void(std::string_view line)> log;
};
// One pass of the loop: pause, then trim unless the program's window is in the foreground or the
// cursor rests on it while the user was active within the idle threshold.
void reclaim_pass(const ReclaimSettings& settings, const ReclaimPorts& ports);

// Starts the loop on a detached thread with the settings from the environment.
void start_memory_reclaim();
// One pass over the real processes.
TrimResult trim_working_sets();

}  // namespace app
