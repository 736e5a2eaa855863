// The list of monitors with their work areas and scale factors.
#include <windows.h>
#include <shellscalingapi.h>

#include "shell/app_internal_win.h"

namespace shell {

namespace {

// Collects one entry per monitor by letting EnumDisplayMonitors call collect synchronously, with
// the result vector passed through the LPARAM.
Rect to_rect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

BOOL CALLBACK collect(HMONITOR mon, HDC, LPRECT, LPARAM lp) {
  auto* out = reinterpret_cast<std::vector<MonitorInfo>*>(lp);
  MONITORINFO mi{sizeof(mi)};
  // TRUE skips this monitor and lets the enumeration go on.
  if (!GetMonitorInfoW(mon, &mi)) return TRUE;
  // 96 DPI is scale 1.0, also used when the query fails; 144 gives 144 / 96.0 = 1.5.
  UINT dx = 96, dy = 96;
  if (FAILED(GetDpiForMonitor(mon, MDT_EFFECTIVE_DPI, &dx, &dy)) || dx == 0) dx = 96;
  out->push_back(MonitorInfo{to_rect(mi.rcMonitor), to_rect(mi.rcWork), dx / 96.0,
                             (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

}  // namespace

std::vector<MonitorInfo> monitors(App&) {
  std::vector<MonitorInfo> out;
  EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&out));
  return out;
}

}  // namespace shell
