// One character typed into the native panel's search box with 5,000 replies in the library: a
// WM_CHAR sent to the search box's edit, which refilters the whole list through the library's
// filter and paints the rebuilt list before it returns, timed from the calling thread. Characters
// and erasures alternate, so every round filters the whole library again. Prints the median and
// the worst against the 10 ms budget. Run it with bench/run.sh panelsearch; the optional argument
// is the number of characters (default 200).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "panel_bench_win.h"
#include "panel/panel_action.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(2, _wtoi(argv[1])) : 200;
  const std::optional<bench::BenchPanel> shown = bench::show_bench_panel("panelsearch");
  if (!shown) return 2;
  HWND panel = shown->window;
  panel::PanelState* s = shown->state;
  bench::fill_library(*s, "\n");
  InvalidateRect(panel, nullptr, FALSE);
  UpdateWindow(panel);

  // A press on the search box lays the edit over it.
  POINT at{-1, -1};
  for (const panel::HitRegion& r : panel::HIT_REGIONS) {
    if (r.action.kind == panel::ActionKind::EditField && r.action.text() == "search")
      at = {(r.rect.left + r.rect.right) / 2, (r.rect.top + r.rect.bottom) / 2};
  }
  SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  HWND edit = panel::panel_window_parts()->edit_single;
  if (at.x < 0 || !s->focused_field || *s->focused_field != "search") {
    std::printf("panelsearch: the search box did not open\n");
    return 2;
  }
  SendMessageW(edit, WM_CHAR, L'第', 1);  // stays: each round adds and erases a second character

  const wchar_t typed[] = {L'9', L'单', L'2', L'急', L'x'};
  std::vector<double> ms;
  size_t rows_seen = 0;
  for (int i = 0; i < rounds; ++i) {
    const wchar_t ch = i % 2 ? L'\b' : typed[(i / 2) % 5];
    const auto start = Clock::now();
    SendMessageW(edit, WM_CHAR, ch, 1);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    rows_seen = std::max(rows_seen, s->model.visible.size());
  }
  const double med = bench::median(ms);
  const bool within = med <= 10.0;
  std::printf("panelsearch one character, 5000 replies, %d characters: median %.2f ms, worst %.2f ms "
              "(budget 10 ms median; up to %zu rows after a change)\n",
              rounds, med, *std::max_element(ms.begin(), ms.end()), rows_seen);
  std::printf("panelsearch: %s\n", within ? "within budget" : "OVER BUDGET");
  return within ? 0 : 1;
}
