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
#include <optional>
#include <string>
#include <vector>

#include "panel_bench_win.h"
#include "panel/panel_state.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int paints = argc > 1 ? std::max(1, _wtoi(argv[1])) : 200;
  const std::optional<bench::BenchPanel> shown = bench::show_bench_panel("panelpaint");
  if (!shown) return 2;
  HWND panel = shown->window;
  panel::PanelState* s = shown->state;
  bench::fill_library(*s, "\r\n");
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
    const double med = bench::median(ms);
    within = within && med <= 8.0;
    std::printf("panelpaint %-20s 5000 replies, %d paints: median %.2f ms, worst %.2f ms (budget 8 ms median)\n",
                p.name, paints, med, *std::max_element(ms.begin(), ms.end()));
  }
  std::printf("panelpaint: %s\n", within ? "within budget" : "OVER BUDGET");
  return within ? 0 : 1;
}
