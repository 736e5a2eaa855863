// Worker results applied to the panel's own state record: each kind lands in the panel's field
// that shows it, the AI tab is read from the panel's tab, the pull mark carries over, and one
// drain applies what it took in order, writing the data file after each library applied.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "panel/panel_inbox.h"

namespace {

using library::PanelMsg;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The id is the one part that varies, so a test can tell by the first reply's id which of several
// libraries the state holds.
library::LibraryLists one_reply(const std::string& id) {
  return {{{id, 1, "t", "c", "", false}}, {}, library::default_nav_groups()};
}

TEST(PanelInbox, ResultsLandInThePanelsFields) {
  panel::PanelState s;
  s.tab = 1;  // the AI toolbox
  s.ai_busy = true;
  s.ai_count_choice = 0;
  const Clock::time_point now(7s);

  // The 1 inside the message is the session it was sent in and the 1 after it is the current
  // session. The result is true just for a library that was applied, which is the caller's cue to
  // write the data file; messages that change other fields give false.
  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::Failed{"请求失败", true}, 1}, 1, now));
  EXPECT_FALSE(s.ai_busy);
  EXPECT_EQ(s.ai_message, "请求失败");
  EXPECT_EQ(s.toast_text, "请求失败");
  EXPECT_EQ(s.toast_since, now);

  // Each label in 【】 starts a new result, so this text gives two, and both fit under the limit of
  // five.
  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::AiText{"【安抚式】a【专业式】b"}, 1}, 1, now));
  EXPECT_EQ(s.ai_results.size(), 2u) << "five kept for the first count chip";

  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::Account{{"138", "", "admin", true}}, 1}, 1, now));
  EXPECT_TRUE(s.logged_in);
  ASSERT_TRUE(s.account);
  EXPECT_EQ(s.account->phone, "138");

  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::SubAccounts{{{4, "1002", "", "active"}}}, 1}, 1, now));
  EXPECT_EQ(s.sub_accounts.size(), 1u);

  EXPECT_TRUE(panel::apply_to_panel_state(s, {PanelMsg::Reload{one_reply("srv_1"), 5}, 1}, 1, now));
  EXPECT_EQ(s.last_pull, 5u);
  ASSERT_EQ(s.model.templates.size(), 1u);
  EXPECT_EQ(s.model.visible.size(), 1u);
  // Pull mark 4 is below the 5 just stored, so the empty library is refused. Were it applied, a
  // late answer to an earlier pull would wipe the reply that came with the newer one.
  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::Reload{{}, 4}, 1}, 1, now)) << "an older pull";
  EXPECT_EQ(s.model.templates.size(), 1u);

  // On the list tab a failure leaves the AI page's line alone.
  s.tab = 0;
  EXPECT_FALSE(panel::apply_to_panel_state(s, {PanelMsg::Failed{"x"}, 1}, 1, now));
  EXPECT_EQ(s.ai_message, "请求失败");
  EXPECT_EQ(s.toast_text, "x");
}

TEST(PanelInbox, OneDrainAppliesWhatItTookInOrder) {
  struct Case {
    const char* why;
    std::vector<PanelMsg> taken;
    uint8_t tab;
    std::vector<std::string> saved;  // the first reply's id at each data-file write
    std::optional<std::string> toast;
    bool ai_busy;
    std::string ai_message;
  };
  Case cases[] = {
      {"nothing taken: nothing changes", {}, 1, {}, "before", true, "before"},
      {"an empty AI failure: no toast, busy over, the AI tab's line emptied",
                   {{PanelMsg::Failed{"", true}, 1}}, 1, {}, "before", false, ""},
      {"a failure on the list tab keeps the AI page's line",
                   {{PanelMsg::Failed{"网络错误", true}, 1}}, 0, {}, "网络错误", false, "before"},
      {"two libraries, each applied and written in turn, then a notice on top",
                   {{PanelMsg::Reload{one_reply("srv_a"), 21}, 1},
                    {PanelMsg::Notice{"已删除"}, 1},
                    {PanelMsg::Reload{one_reply("srv_b"), 22}, 1},
                    {PanelMsg::Notice{"已保存"}, 1}},
                   0, {"srv_a", "srv_b"}, "已保存", true, "before"},
      {"a library of an earlier session is not written",
                   {{PanelMsg::Reload{one_reply("srv_a"), 30}, 0}},
                   0, {}, "before", true, "before"},
  };
  // The loop variable is not const because each case's messages are moved into the drain.
  for (Case& c : cases) {
    SCOPED_TRACE(c.why);
    panel::PanelState s;
    s.tab = c.tab;
    s.ai_busy = true;
    s.ai_message = "before";
    s.toast_text = "before";
    // Marks 21 and 22 are both above 20, so both libraries count as new. Mark 30 is newer too,
    // which leaves the session number, 0 against 1, as the one reason to refuse the last case's
    // library.
    s.last_pull = 20;
    std::vector<std::string> saved;
    // The id is read during the write itself. If the drain wrote after applying everything, srv_a
    // would be missing from the list, as srv_b would have replaced it by then.
    panel::apply_worker_results(s, std::move(c.taken), 1, Clock::time_point(3s), [&](const panel::PanelModel& m) {
      saved.push_back(m.templates.empty() ? "" : m.templates.front().id);
    });
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(s.toast_text, c.toast);
    EXPECT_EQ(s.ai_busy, c.ai_busy);
    EXPECT_EQ(s.ai_message, c.ai_message);
  }
}

TEST(PanelInbox, KeepsEachSendersOrderAcrossThreads) {
  panel::PanelInbox inbox;
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&inbox, t] {
      // The text holds the sender and its running number, such as "2:17", so the order can be
      // checked after the threads have mixed.
      for (int i = 0; i < kEach; ++i)
        inbox.add({PanelMsg::Notice{std::to_string(t) + ":" + std::to_string(i)}, 1});
    });
  std::vector<PanelMsg> taken;
  // Draining runs while the senders are still adding, so adds and takes overlap. The loop ends at
  // 4 * 200 = 800 messages; a lost message would keep it running.
  while (taken.size() < kThreads * kEach) {
    for (PanelMsg& m : inbox.take_all()) taken.push_back(std::move(m));
  }
  for (std::thread& s : senders) s.join();
  EXPECT_TRUE(inbox.take_all().empty()) << "taking leaves the inbox empty";
  // Messages of different senders may mix in any way, but those of one sender must count up from 0
  // without a gap. Each slot holds the number expected next from that sender.
  std::vector<int> next(kThreads, 0);
  for (const PanelMsg& m : taken) {
    const std::string& text = std::get<PanelMsg::Notice>(m.body).text;
    const int t = std::stoi(text.substr(0, text.find(':')));
    EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[t]++) << "sender " << t;
  }
}

}  // namespace
