// One full paint of the native panel's list page with 5,000 replies in the library: the window
// invalidated and updated (InvalidateRect + UpdateWindow), timed from the calling thread, in
// three scroll positions and with a toast. Prints the median and the worst of repeated paints
// against the 8 ms budget. Run it with bench/run.sh panelpaint; the optional argument is the
// number of paints per position (default 200).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/panel_model.h"
#include "panel/native_panel_win.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void fill_library(panel::PanelState& s) {
  library::PanelModel& m = s.model;
  m.sub_cats.clear();
  for (int c = 0; c < 12; ++c)
    m.sub_cats.push_back({"cat_" + std::to_string(c), c % 3 ? "group_work" : "group_personal", "分类 " + std::to_string(c), c});
  m.templates.clear();
  for (int i = 0; i < 5000; ++i) {
    m.templates.push_back({"srv_" + std::to_string(i), i, "常用话术第 " + std::to_string(i) + " 条",
                           "亲，您好！关于您咨询的第 " + std::to_string(i) +
                               " 号订单，我们已经为您加急处理，预计 24 小时内发货。\r\n如有任何问题请随时联系我们",
                           "cat_" + std::to_string(i % 12), i % 7 == 0});
  }
  m.group_key = "all";
  library::refilter_templates(m);
  s.logged_in = true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const int paints = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200;
  static bool shown = false;
  panel::PanelRoutines routines;
  routines.refresh_from_cloud = [] {
    shown = true;
    return true;
  };
  panel::set_panel_routines(routines);
  panel::show_native_panel(false);
  for (int i = 0; i < 500 && !shown; ++i) Sleep(10);
  HWND panel = panel::PANEL_HWND.load();
  panel::PanelState* s = panel::PANEL_STATE.get();
  if (!panel || !s || !shown) {
    std::printf("panelpaint: the panel did not come up\n");
    return 2;
  }
  // The show's own paint done, the panel's thread waits in its loop while the state changes
  // between paints.
  SendMessageW(panel, WM_NULL, 0, 0);
  UpdateWindow(panel);
  fill_library(*s);
  struct Position {
    const char* name;
    int32_t scroll;
    bool toast;
  };
  const Position positions[] = {{"top", 0, false}, {"middle, part rows", 144029, false}, {"end", 1 << 30, false},
                                {"middle with a toast", 144029, true}};
  bool within = true;
  for (const Position& p : positions) {
    std::vector<double> ms;
    for (int i = 0; i < paints; ++i) {
      s->model.list_scroll = p.scroll;
      if (p.toast) {
        s->toast_text = "✓ 已发送：常用话术第 2483 条";
        s->toast_since = Clock::now();
      } else {
        s->toast_text.reset();
      }
      const auto start = Clock::now();
      InvalidateRect(panel, nullptr, FALSE);
      UpdateWindow(panel);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double med = median(ms);
    within = within && med <= 8.0;
    std::printf("panelpaint %-20s 5000 replies, %d paints: median %.2f ms, worst %.2f ms (budget 8 ms median)\n",
                p.name, paints, med, *std::max_element(ms.begin(), ms.end()));
  }
  std::printf("panelpaint: %s\n", within ? "within budget" : "OVER BUDGET");
  return within ? 0 : 1;
}
