// Worker results applied to the panel's own state record: each kind lands in the panel's field
// that shows it, the AI tab is read from the panel's tab, and the pull mark carries over.
#include <gtest/gtest.h>

#include <chrono>

#include "app/panel_inbox.h"

namespace {

using library::PanelMsg;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(PanelInbox, ResultsLandInThePanelsFields) {
  panel::PanelState s;
  s.tab = 1;  // the AI toolbox
  s.ai_busy = true;
  s.ai_count_choice = 0;
  uint64_t last_pull = 0;
  const Clock::time_point now(7s);

  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::Failed{"请求失败", true}, 1}, last_pull, 1, now));
  EXPECT_FALSE(s.ai_busy);
  EXPECT_EQ(s.ai_message, "请求失败");
  EXPECT_EQ(s.toast_text, "请求失败");
  EXPECT_EQ(s.toast_since, now);

  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::AiText{"【安抚式】a【专业式】b"}, 1}, last_pull, 1, now));
  EXPECT_EQ(s.ai_results.size(), 2u) << "five kept for the first count chip";

  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::Account{{"138", "", "admin", true}}, 1}, last_pull, 1, now));
  EXPECT_TRUE(s.logged_in);
  ASSERT_TRUE(s.account);
  EXPECT_EQ(s.account->phone, "138");

  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::SubAccounts{{{4, "1002", "", "active"}}}, 1}, last_pull, 1, now));
  EXPECT_EQ(s.sub_accounts.size(), 1u);

  library::LibraryLists lists{{{"srv_1", 1, "t", "c", "", false}}, {}, library::default_nav_groups()};
  EXPECT_TRUE(app::apply_to_panel_state(s, {PanelMsg::Reload{lists, 5}, 1}, last_pull, 1, now));
  EXPECT_EQ(last_pull, 5u);
  ASSERT_EQ(s.model.templates.size(), 1u);
  EXPECT_EQ(s.model.visible.size(), 1u);
  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::Reload{{}, 4}, 1}, last_pull, 1, now)) << "an older pull";
  EXPECT_EQ(s.model.templates.size(), 1u);

  // On the list tab a failure leaves the AI page's line alone.
  s.tab = 0;
  EXPECT_FALSE(app::apply_to_panel_state(s, {PanelMsg::Failed{"x"}, 1}, last_pull, 1, now));
  EXPECT_EQ(s.ai_message, "请求失败");
  EXPECT_EQ(s.toast_text, "x");
}

}  // namespace
