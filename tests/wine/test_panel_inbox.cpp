// The panel's worker inbox on its real window: results posted by several threads while the
// panel's thread is busy are all applied by its next drain, each thread's in its order, before
// the panel paints once for them; and a press queued right behind a library that moves the rows
// meets the rows that library shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/cloud_sync.h"
#include "panel/panel_inbox.h"
#include "wine/panel_window_fixture.h"

namespace {

using chat_lab::wait_until;
using library::PanelMsg;

constexpr int kThreads = 4, kEach = 25;

// What the panel did, in order: "save" with the server ids of the replies local_0 … local_3 at
// that moment, or "paint".
std::mutex g_lock;
std::vector<std::vector<int64_t>> g_saves;
std::vector<size_t> g_paints_after;  // for each paint, how many saves came before it

struct PanelInboxWindow : panel_window_test::PanelWindowTest {
  void adjust(panel::PanelRoutines& r) override {
    r.save_panel_data = [](const panel::PanelModel& m) {
      std::vector<int64_t> ids;
      for (const panel::ReplyTemplate& t : m.templates) ids.push_back(t._cloudId.value_or(0));
      std::lock_guard g(g_lock);
      g_saves.push_back(std::move(ids));
    };
    // The management page is painted in every pass while it is open: a paint counter.
    r.paint_manage_page = [](panel::Canvas&, panel::PanelState&, panel::PanelSize) {
      std::lock_guard g(g_lock);
      g_paints_after.push_back(g_saves.size());
    };
  }
};

TEST_F(PanelInboxWindow, ResultsPostedWhileThePanelIsBusyAreAppliedByOneDrainInEachSendersOrder) {
  sync();
  on_panel([&] {
    state().model.templates.clear();
    for (int t = 0; t < kThreads; ++t)
      state().model.templates.push_back({"local_" + std::to_string(t), std::nullopt, "新话术", "内容", "c1", false});
    library::refilter_templates(state().model);
    state().manage_open = true;
  });
  paint();

  // The panel's thread is held in a refresh while the workers post.
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  panel_window_test::g_refresh_gate = gate;
  PostMessageW(panel, panel::WM_PANEL_REFRESH, 0, 0);
  ASSERT_TRUE(wait_until([] { return panel_window_test::g_refresh_gate.load() == nullptr; })) << "the panel is held";
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t] {
      for (int i = 1; i <= kEach; ++i)
        panel::post_to_panel({PanelMsg::Saved{"local_" + std::to_string(t), i}, library::session_number()});
    });
  for (std::thread& w : workers) w.join();
  {
    std::lock_guard g(g_lock);
    g_saves.clear();
    g_paints_after.clear();
  }
  SetEvent(gate);
  sync();
  sync();  // the paint the later, empty drains asked for comes once the queue is empty
  CloseHandle(gate);

  std::lock_guard g(g_lock);
  ASSERT_EQ(g_saves.size(), static_cast<size_t>(kThreads * kEach)) << "every result was applied";
  // Each write follows one result: each sender's numbers rise by one, in the order it posted.
  std::vector<int64_t> last(kThreads, 0);
  for (const std::vector<int64_t>& ids : g_saves) {
    ASSERT_EQ(ids.size(), static_cast<size_t>(kThreads));
    int changed = 0;
    for (int t = 0; t < kThreads; ++t) {
      if (ids[t] == last[t]) continue;
      EXPECT_EQ(ids[t], last[t] + 1) << "sender " << t;
      last[t] = ids[t];
      ++changed;
    }
    EXPECT_EQ(changed, 1);
  }
  ASSERT_FALSE(g_paints_after.empty()) << "the panel painted what arrived";
  for (size_t before : g_paints_after) EXPECT_EQ(before, g_saves.size()) << "no paint in the middle of the batch";
  EXPECT_LE(g_paints_after.size(), 2u) << "one paint for the batch, one for the empty drains after it";
  EXPECT_EQ(on_panel([&] { return state().toast_text; }), "已保存");
}

TEST_F(PanelInboxWindow, APressRightBehindALibraryThatMovesTheRowsHitsTheRowsItShows) {
  chat_lab::FakeChat* chat = lab.start({});
  ASSERT_NE(chat, nullptr);
  // A library without the work group: under it the filter falls back to all and the work group's
  // chips go. Where row 0's 发送 lies then:
  const library::LibraryLists both = on_panel([&] {
    return library::LibraryLists{state().model.templates, state().model.sub_cats, library::default_nav_groups()};
  });
  const library::LibraryLists without_work{both.templates, both.sub_cats, {library::default_nav_groups()[1]}};
  const auto reload = [](const library::LibraryLists& lists) {
    panel::post_to_panel({PanelMsg::Reload{lists, library::next_pull_number()}, library::session_number()});
  };
  reload(without_work);
  const std::optional<POINT> send_then = centre_of(panel::ActionKind::SendReply, 0);
  // Back to both groups with the work group's chips shown: the rows lie elsewhere.
  reload(both);
  press(*centre_of([](const panel::PanelAction& a) {
    return a.kind == panel::ActionKind::SelectGroup && a.text() == "group_work";
  }));
  const std::optional<POINT> send_now = centre_of(panel::ActionKind::SendReply, 0);
  ASSERT_TRUE(send_then && send_now);
  ASSERT_NE(send_then->y, send_now->y);

  // The library and a press at its row 0's 发送, queued together.
  reload(without_work);
  post_press(*send_then);
  sync();
  const chat_lab::Report got = chat->wait_for([](const chat_lab::Report& r) { return r.enters >= 1; });
  EXPECT_EQ(got.enters, 1);
  EXPECT_EQ(got.sent, "苹果 A 的内容");
  EXPECT_EQ(on_panel([&] { return state().model.group_key; }), "all");
}

}  // namespace
