// The native panel of the test process on its real window, for the tests that drive it with
// posted messages: shown with the routines a test adjusts, given a small library, the panel's
// messages waited through, the regions of its last paint found, presses posted, and its state
// and place put back after each test. The panel's state, regions, parts and routines belong to
// its thread: the test reads and changes them there (`on_panel`), never while that thread's
// timers may paint. A test may hold the panel's thread in its next refresh.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat/chat_finder_win.h"
#include "library/panel_model.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_action.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"
#include "wine/chat_lab.h"
#include "wine/window_thread.h"

namespace panel_window_test {

using namespace std::chrono_literals;

// The panel's refreshes so far: a refresh posted behind other messages tells they were handled.
inline std::atomic<int> g_refreshes{0};
// While set, the next refresh waits (up to 10 s) until it is signalled, holding the panel's thread.
inline std::atomic<HANDLE> g_refresh_gate{nullptr};

struct PanelWindowTest : ::testing::Test {
  panel::PanelRoutines saved;
  HWND panel = nullptr;
  RECT placed{};
  chat_lab::Lab lab;

  // Runs `step` on the panel's thread, between two of its messages, and returns its result.
  template <typename Step>
  auto on_panel(Step&& step) {
    return testing_support::on_window_thread(panel, std::forward<Step>(step));
  }
  // The panel's state: inside `on_panel` only.
  panel::PanelState& state() {
    EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(panel, nullptr)) << "the state is read on the panel's thread";
    return *panel::PANEL_STATE.get();
  }

  // What a test changes in the routines before the panel is shown.
  virtual void adjust(panel::PanelRoutines&) {}

  void SetUp() override {
    saved = panel::panel_routines();
    panel::PanelRoutines r = saved;
    r.refresh_from_cloud = [] {
      if (HANDLE gate = g_refresh_gate.exchange(nullptr)) WaitForSingleObject(gate, 10000);
      ++g_refreshes;
      return true;
    };
    adjust(r);
    // A panel of an earlier test in this process reads its routines on its own thread.
    if (HWND earlier = panel::PANEL_HWND.load()) {
      testing_support::on_window_thread(earlier, [&] { panel::set_panel_routines(r); });
    } else {
      panel::set_panel_routines(r);
    }
    const int before = g_refreshes.load();
    panel::show_native_panel(false);
    ASSERT_TRUE(chat_lab::wait_until([&] { return g_refreshes.load() > before; })) << "the show was not handled";
    panel = panel::PANEL_HWND.load();
    ASSERT_NE(panel, nullptr);
    GetWindowRect(panel, &placed);
    chat::LAST_DOCKED_CHAT_HWND = nullptr;
    rows({{"苹果", "苹果 A 的内容"}, {"苹果二", "苹果 B 的内容"}, {"香蕉", "香蕉 C 的内容"}});
  }

  void TearDown() override {
    if (!panel) return;
    sync();
    on_panel([&] {
      panel::PanelState& s = state();
      s.manage_open = false;
      s.option_open = false;
      s.dialog = {};
      s.tab = 0;
      s.dragging = false;
      s.toast_text.reset();
      panel::hide_inline_edits();
      s.model.search_text.clear();
      library::refilter_templates(s.model);
      SetWindowPos(panel, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      paint();
      panel::set_panel_routines(saved);
    });
  }


  // Every message posted to the panel so far has been handled: a refresh posted behind them
  // has come through.
  void sync() {
    const int before = g_refreshes.load();
    PostMessageW(panel, panel::WM_PANEL_REFRESH, 0, 0);
    ASSERT_TRUE(chat_lab::wait_until([&] { return g_refreshes.load() > before; }, 10s)) << "the panel did not answer";
  }
  void paint() {
    InvalidateRect(panel, nullptr, FALSE);
    UpdateWindow(panel);
  }

  // The replies (title, content) under "all", in category c1 of the work group, logged in.
  void rows(const std::vector<std::pair<std::string, std::string>>& replies) {
    sync();
    on_panel([&] {
      panel::PanelState& s = state();
      s.model.sub_cats = {{"c1", "group_work", "售前", 1}};
      s.model.templates.clear();
      int i = 0;
      for (const auto& [title, content] : replies) {
        s.model.templates.push_back({"srv_" + std::to_string(++i), i, title, content, "c1", false});
      }
      s.model.group_key = "all";
      s.model.sub_cat_filter.clear();
      s.model.search_text.clear();
      library::refilter_templates(s.model);
      s.logged_in = true;
      s.toast_text.reset();
      s.last_send.reset();
      paint();
    });
  }

  // The regions of the panel's last paint, once every message posted to it was handled.
  panel::HitRegions painted_regions() {
    sync();
    return on_panel([] { return panel::HIT_REGIONS; });
  }
  // The centre of the last region that `match` accepts, in client pixels. A paint the system
  // still owes (an activation's) may change the regions, so the search is made again after the
  // next message for a while.
  std::optional<POINT> centre_of(const std::function<bool(const panel::PanelAction&)>& match) {
    std::optional<POINT> found;
    chat_lab::wait_until([&] {
      const panel::HitRegions regions = painted_regions();
      for (size_t i = regions.size(); i-- > 0 && !found;) {
        const panel::HitRegion& r = regions[i];
        if (match(r.action)) found = POINT{(r.rect.left + r.rect.right) / 2, (r.rect.top + r.rect.bottom) / 2};
      }
      return found.has_value();
    }, 2s);
    return found;
  }
  std::optional<POINT> centre_of(panel::ActionKind kind, size_t index) {
    return centre_of([&](const panel::PanelAction& a) { return a.kind == kind && a.index() == index; });
  }
  void post_press(POINT at) {
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  void press(POINT at) {
    post_press(at);
    sync();
  }
  std::string toast() {
    sync();
    return on_panel([&] { return state().toast_text.value_or("(none)"); });
  }
  RECT window_rect() {
    RECT r{};
    GetWindowRect(panel, &r);
    return r;
  }
};

}  // namespace panel_window_test
