// The memory-reclaim thread on Win32: foreground, cursor and input-idle probes, the process
// snapshot, and EmptyWorkingSet on each target.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <chrono>
#include <thread>

#include "common/thread.h"
#include "app/memory_reclaim.h"
#include "common/log.h"
#include "common/handle_win.h"
#include "common/own_pid.h"
#include "common/text_win.h"
#include "shell/foreground_win.h"

namespace app {

namespace {

// Supplies the Win32 side of the reclaim loop and runs it on a detached thread.
// start_memory_reclaim starts memory_reclaim_loop, which reads the settings once, fills the ports
// and then repeats reclaim_pass without end. The trim port is trim_working_sets, which takes a new
// process list on each call, lets trim_targets choose, and measures each process before and after
// EmptyWorkingSet.
uint64_t working_set(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  if (!GetProcessMemoryInfo(process, &pmc, sizeof(pmc))) return 0;
  return pmc.WorkingSetSize;
}

std::optional<std::string_view> env_view(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return *v;
}

void memory_reclaim_loop() {
  // These three strings own the text that the views from env_view point into, so they must live
  // until reclaim_settings returns.
  const auto interval = vel::read_env(L"VELMARINTH_TRIM_INTERVAL_MS");
  const auto idle = vel::read_env(L"VELMARINTH_TRIM_IDLE_MS");
  const auto debug = vel::read_env(L"VELMARINTH_TRIM_DEBUG");
  const ReclaimSettings settings = reclaim_settings(env_view(interval), env_view(idle), env_view(debug));
  vel::log_line(reclaim_start_line(settings));

  ReclaimPorts ports;
  ports.sleep = [](uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  ports.foreground_is_own = [] { return shell::is_own_window(GetForegroundWindow()); };
  ports.cursor_on_own = [] {
    POINT at{};
    return GetCursorPos(&at) && shell::is_own_window(WindowFromPoint(at));
  };
  ports.idle_ms = [] {
    LASTINPUTINFO info{sizeof(info), 0};
    std::optional<uint32_t> last;
    // If the call fails, last stays empty and the idle time reads as 0, so the user counts as just
    // active.
    if (GetLastInputInfo(&info)) last = info.dwTime;
    return input_idle_ms(GetTickCount(), last);
  };
  ports.trim = trim_working_sets;
  ports.log = [](std::string_view line) { vel::log_line(line); };
  for (;;) reclaim_pass(settings, ports);
}

}  // namespace

TrimResult trim_working_sets() {
  const std::vector<vel::ProcessEntry> processes = vel::list_processes();
  TrimResult r;
  for (uint32_t pid : trim_targets(vel::OWN_PID(), processes)) {
    vel::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, pid));
    // A target that cannot be opened, for instance because it ended after the snapshot, is left
    // out of all the totals.
    if (!process) continue;
    // Must be read before the emptying; it counts even if EmptyWorkingSet then fails, whereas
    // after does not.
    r.before += working_set(process.get());
    if (EmptyWorkingSet(process.get())) {
      r.after += working_set(process.get());
      ++r.count;
    }
  }
  return r;
}

void start_memory_reclaim() { vel::start_detached("memory reclaim", memory_reclaim_loop); }

}  // namespace app
