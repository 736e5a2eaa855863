// Brings the native panel up in a process of its own, as the program does: DPI awareness first,
// then two shows from two threads at once. Prints "[host] ready" once both shows were handled
// and keeps the panel alive until it is killed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "common/log.h"
#include "panel/native_panel_win.h"
#include "panel/panel_routines.h"

int wmain() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  static std::atomic<int> refreshes{0};
  panel::PanelRoutines routines;
  routines.refresh_from_cloud = [] {
    ++refreshes;
    return false;
  };
  panel::set_panel_routines(routines);

  std::thread first([] { panel::show_native_panel(false); });
  std::thread second([] { panel::show_native_panel(true); });
  first.join();
  second.join();
  for (int i = 0; i < 500 && refreshes.load() < 2; ++i) Sleep(20);
  vel::logf("[host] ready refreshes={}", refreshes.load());
  for (;;) Sleep(1000);
}
