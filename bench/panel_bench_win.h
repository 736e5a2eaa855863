// What the native panel's benchmarks share: the panel brought up in this process without a
// cloud, and a library of 5,000 replies in twelve categories put into its state.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_timing.h"
#include "library/panel_model.h"
#include "panel/native_panel_win.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"

namespace bench {

// 5,000 replies of two lines, broken by `line_break`, every seventh a favourite; the whole
// library shown, logged in.
inline void fill_library(panel::PanelState& s, std::string_view line_break) {
  library::PanelModel& m = s.model;
  m.sub_cats.clear();
  for (int c = 0; c < 12; ++c)
    m.sub_cats.push_back({"cat_" + std::to_string(c), c % 3 ? "group_work" : "group_personal", "分类 " + std::to_string(c), c});
  m.templates.clear();
  for (int i = 0; i < 5000; ++i) {
    m.templates.push_back({"srv_" + std::to_string(i), i, "常用话术第 " + std::to_string(i) + " 条",
                           "亲，您好！关于您咨询的第 " + std::to_string(i) + " 号订单，我们已经为您加急处理，预计 24 小时内发货。" +
                               std::string(line_break) + "如有任何问题请随时联系我们",
                           "cat_" + std::to_string(i % 12), i % 7 == 0});
  }
  m.group_key = "all";
  library::refilter_templates(m);
  s.logged_in = true;
}

struct BenchPanel {
  HWND window;
  panel::PanelState* state;
};

// Shows the panel without a cloud and waits for its first paint to be done, so that its thread
// waits in its loop while the benchmark changes the state; none (said under `name`) when it did
// not come up.
inline std::optional<BenchPanel> show_bench_panel(const char* name) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  static bool shown = false;
  panel::PanelRoutines routines;
  routines.refresh_from_cloud = [] {
    shown = true;
    return true;
  };
  panel::set_panel_routines(routines);
  panel::show_native_panel(false);
  for (int i = 0; i < 500 && !shown; ++i) Sleep(10);
  HWND window = panel::PANEL_HWND.load();
  panel::PanelState* s = panel::PANEL_STATE.get();
  if (!window || !s || !shown) {
    std::printf("%s: the panel did not come up\n", name);
    return std::nullopt;
  }
  SendMessageW(window, WM_NULL, 0, 0);
  UpdateWindow(window);
  return BenchPanel{window, s};
}

}  // namespace bench
