// The memory-reclaim decisions: settings, pause, idle time, which processes are ours, the pass.
#include "app/memory_reclaim.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "common/text.h"

namespace app {

namespace {

// Decides when to trim and which processes, leaving the system calls to the ports it is given.
// reclaim_settings turns environment text into numbers through trimmed and parse_u64, where any
// flaw means the default. reclaim_pass sleeps, asks the ports about foreground, cursor and idle
// time, and calls the trim port unless the user is busy with the program. trim_targets picks the
// processes from a snapshot, and trim_summary_line words the totals.
std::optional<uint64_t> parse_u64(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. With v at
    // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and passes; a 6 is
    // refused.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::string_view> trimmed(std::optional<std::string_view> value) {
  if (!value || !vel::is_valid_utf8(*value)) return std::nullopt;
  return vel::trim_unicode(*value);
}

}  // namespace

uint64_t env_u64_or(std::optional<std::string_view> value, uint64_t fallback) {
  const auto text = trimmed(value);
  if (!text) return fallback;
  return parse_u64(*text).value_or(fallback);
}

ReclaimSettings reclaim_settings(std::optional<std::string_view> interval, std::optional<std::string_view> idle,
                                 std::optional<std::string_view> debug) {
  ReclaimSettings s;
  s.interval_ms = env_u64_or(interval, kTrimIntervalDefaultMs);
  s.idle_threshold_ms = static_cast<uint32_t>(
      std::min<uint64_t>(env_u64_or(idle, kTrimIdleDefaultMs), std::numeric_limits<uint32_t>::max()));
  const auto d = trimmed(debug);
  s.debug = d && *d == "1";
  return s;
}

uint64_t reclaim_pause_ms(uint64_t interval_ms) {
  // An interval of 0 still pauses 200 ms, so a loop over reclaim_pass cannot spin.
  return std::clamp(interval_ms, kTrimPauseMinMs, kTrimPauseMaxMs);
}

std::string reclaim_start_line(const ReclaimSettings& settings) {
  return fmt::format(
      "[mem] 内存回收线程已启动（每 {}ms 检查；判据=用户没在看我们，鼠标停在我们身上且 3 秒没动也回收）",
      settings.interval_ms);
}

uint32_t input_idle_ms(uint32_t now_tick, std::optional<uint32_t> last_input_tick) {
  if (!last_input_tick) return 0;
  // Unsigned subtraction stays right across the tick wrap: last input at 0xFFFFFFF0 and now at
  // 0x10 gives 32 ms.
  return now_tick - *last_input_tick;
}

std::vector<uint32_t> trim_targets(uint32_t own_pid, std::span<const vel::ProcessEntry> processes) {
  std::vector<uint32_t> targets{own_pid};
  std::unordered_map<uint32_t, uint32_t> parent_of;
  parent_of.reserve(processes.size());
  for (const vel::ProcessEntry& p : processes) parent_of.emplace(p.pid, p.parent);
  for (const vel::ProcessEntry& p : processes) {
    if (p.pid == own_pid || !vel::iequals_ascii(p.exe_name, "msedgewebview2.exe")) continue;
    uint32_t current = p.pid;
    // Step 0 tests the direct parent. The step limit also ends the walk when reused process ids
    // make the parent links form a circle.
    for (int step = 0; step < 8; ++step) {
      const auto it = parent_of.find(current);
      if (it == parent_of.end() || it->second == 0 || it->second == current) break;
      if (it->second == own_pid) {
        targets.push_back(p.pid);
        break;
      }
      current = it->second;
    }
  }
  return targets;
}

std::optional<std::string> trim_summary_line(const TrimResult& r) {
  if (r.before < kTrimSummaryThresholdBytes) return std::nullopt;
  constexpr double kMiB = 1024.0 * 1024.0;
  // Working sets can grow again before they are measured, so the difference is held at 0 instead
  // of wrapping to a huge number.
  const uint64_t freed = r.before > r.after ? r.before - r.after : 0;
  return fmt::format("[mem] 内存回收：{} 个进程 {:.0f}MB → {:.0f}MB（还给系统 {:.0f}MB）", r.count,
                     static_cast<double>(r.before) / kMiB, static_cast<double>(r.after) / kMiB,
                     static_cast<double>(freed) / kMiB);
}

void reclaim_pass(const ReclaimSettings& settings, const ReclaimPorts& ports) {
  // The pause comes first so that the early returns below cannot skip it.
  ports.sleep(reclaim_pause_ms(settings.interval_ms));
  if (ports.foreground_is_own()) {
    if (settings.debug) ports.log("[mem] 跳过回收：前台窗口是我们（用户正在用）");
    return;
  }
  const bool on_us = ports.cursor_on_own();
  const uint32_t idle = ports.idle_ms();
  // With the default of 3000 ms, a cursor on our window blocks the trim at 2999 ms idle but not at
  // 3000.
  if (on_us && idle < settings.idle_threshold_ms) {
    if (settings.debug)
      ports.log(fmt::format("[mem] 跳过回收：鼠标停在我们窗口上（空闲 {}ms < {}ms）", idle,
                            settings.idle_threshold_ms));
    return;
  }
  if (settings.debug)
    ports.log(fmt::format("[mem] 执行回收：前台不是我们，鼠标在不在我们身上={}，系统空闲={}ms", on_us, idle));
  if (auto line = trim_summary_line(ports.trim())) ports.log(*line);
}

}  // namespace app
