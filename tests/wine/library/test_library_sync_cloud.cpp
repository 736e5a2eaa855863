// The panel's pull, refresh, resync and team-member workers against the local cloud: what they
// send, what they post, when the resyncs ask, that stale, failed and logged-out answers leave
// the lists, the account and the data file as they were, and that bad or shifted reply pages
// never leave a part of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "library/cloud_edits.h"
#include "wine/library/cloud_panel_fixture.h"

namespace {

using namespace std::chrono_literals;
using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;

// Wall-clock time, because it is compared with the time the server wrote into its log; a steady
// clock has no common origin with it.
double unix_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Every test begins with a panel that already shows something: old script, category, account and
// member, none of them from this server. What a pull replaces and what it leaves can thus be told
// apart.
struct LibrarySync : testing_support::CloudPanelTest {
  int64_t category = 0;

  void SetUp() override {
    start("13900000501", "library-sync-");
    if (HasFatalFailure()) return;
    // The panel held one script and one category before, and its file says so.
    library::set_panel_model(panel.model, {{"srv_9", 9, "旧话术", "旧", "cat_1", true}},
                             {{"cat_1", "group_work", "旧分类", 1}}, library::default_nav_groups());
    panel.account = library::AccountInfo{"138", "旧", "owner", true};
    panel.sub_accounts = {{5, "1002", "小王", "active"}};
    // Written directly and not through panel.save, so the count of saves is still 0, as
    // expect_unchanged requires.
    ASSERT_TRUE(library::write_panel_data_file(
        panel.data_file, library::panel_document_text(panel.model.sub_cats, panel.model.templates)));

    category = api("POST", "/categories", {{"name", "售前"}, {"scope", "shared"}})["id"].get<int64_t>();
    // The category's own request must not count among those of the test.
    clear_log();
  }
  void add_replies(int count, const string& prefix = "话术") { add_replies_to(category, count, prefix); }

  // The panel's state is what it was before.
  void expect_unchanged(const string& file_before) {
    ASSERT_EQ(panel.model.templates.size(), 1u);
    EXPECT_EQ(panel.model.templates[0].id, "srv_9");
    ASSERT_EQ(panel.model.sub_cats.size(), 1u);
    EXPECT_EQ(panel.model.sub_cats[0].id, "cat_1");
    EXPECT_EQ(panel.saves, 0u);
    EXPECT_EQ(panel.file_text(), file_before);
  }
};

// For another kind of message the result is a fixed text that equals no expected error.
string failed_text(const PanelMsg& m) {
  const auto* f = std::get_if<PanelMsg::Failed>(&m.body);
  return f ? f->text : "(not a failure)";
}

TEST_F(LibrarySync, LoggedOutAShowAsksNothing) {
  token.reset();
  EXPECT_FALSE(library::refresh_from_cloud());
  // Requests would be sent from a worker, so their absence is checked only after a pause.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(logged(), json::array());
  EXPECT_TRUE(panel.messages().empty());
}

TEST_F(LibrarySync, ARefreshFillsTheListsTheAccountAndTheFile) {
  add_replies(3);
  api("POST", "/auth/subaccounts", {{"accounts", {{{"name", "小张"}, {"password", "abcdef"}}}}});
  // Drops the set-up requests, so that the counts at the end are the refresh's own.
  clear_log();
  ASSERT_TRUE(library::refresh_from_cloud());
  // A refresh posts three messages: the library, the account and the members.
  ASSERT_TRUE(panel.drain(3));
  ASSERT_EQ(panel.model.templates.size(), 3u);
  EXPECT_EQ(panel.model.templates[0].subCat, "cat_" + std::to_string(category));
  ASSERT_EQ(panel.model.sub_cats.size(), 1u);
  EXPECT_EQ(panel.model.sub_cats[0].name, "售前");
  ASSERT_TRUE(panel.account);
  EXPECT_EQ(panel.account->phone, "13900000501");
  EXPECT_TRUE(panel.account->admin);
  ASSERT_EQ(panel.sub_accounts.size(), 1u);
  EXPECT_EQ(panel.sub_accounts[0].name, "小张");
  // Three messages but one save: only the library goes into the file.
  EXPECT_EQ(panel.saves, 1u);
  EXPECT_NE(panel.file_text().find("话术2"), string::npos);
  // Three scripts fit on one page, so the first look at the list is enough and no page is asked
  // for twice.
  EXPECT_EQ(logged("/replies").size(), 1u);
  EXPECT_EQ(logged("/categories").size(), 1u);
}

TEST_F(LibrarySync, ARefusedSessionChangesNothingButTheMembers) {
  const string before = panel.file_text();
  // No times limit, so each request of the refresh is refused until the faults are cleared.
  cloud.fault({{"path", "*"}, {"status", 401}, {"json", {{"code", 40100}, {"message", "登录已过期，请重新登录"}}}});
  ASSERT_TRUE(library::refresh_from_cloud());
  ASSERT_TRUE(panel.drain(3));
  clear_faults();
  size_t failures = 0;
  for (const PanelMsg& m : panel.messages())
    if (std::holds_alternative<PanelMsg::Failed>(m.body)) {
      ++failures;
      EXPECT_EQ(failed_text(m), "登录已过期，请重新登录");
    }
  // Library and account each report a failure. The members' failure comes as a different kind of
  // message, which empties their list without a text.
  EXPECT_EQ(failures, 2u);
  EXPECT_EQ(panel.toast, "登录已过期，请重新登录");
  // A refused session shows its text but does not log the panel out by itself.
  EXPECT_TRUE(panel.logged_in);
  EXPECT_EQ(panel.account->phone, "138") << "the account stays";
  EXPECT_TRUE(panel.sub_accounts.empty()) << "a failed member list empties it";
  expect_unchanged(before);
}

TEST_F(LibrarySync, EveryFailedRequestFailsThePull) {
  // Enough for a second page, which the last case needs.
  add_replies(150);
  struct Case {
    const char* why;
    vector<json> faults;
    string error;  // a prefix when it ends with "："
  };
  const Case cases[] = {
      {"the categories answer 502", {{{"path", "/categories"}, {"status", 502}, {"times", 1}}}, "模拟故障（HTTP 502）"},
      {"the categories answer an HTML page", {{{"path", "/categories"}, {"body", "<html>x</html>"}, {"times", 1}}}, "请求失败"},
      {"the categories' connection drops", {{{"path", "/categories"}, {"drop", true}, {"times", 1}}}, "请求失败："},
      {"page 2 fails behind a page 1 that passes",
       {{{"path", "/replies"},
         {"query", {{"page", "2"}}},
         {"status", 401},
         {"json", {{"code", 40100}, {"message", "x"}}},
         {"times", 1}}},
       "登录已过期，请重新登录"},
  };
  // In the last case the server's message is "x" and the expected error is the client's own log-in
  // text: a 401 does not pass on what the server said.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    clear_faults();
    // Cleared for every case, so the log read after the loop holds the last case alone.
    clear_log();
    for (const json& f : c.faults) cloud.fault(f);
    // Called without the panel: the result is either the lists or an error text, and a failure
    // anywhere must give the text.
    const library::PullResult r = library::pull_library(library::panel_sync_routines().request);
    ASSERT_TRUE(std::holds_alternative<string>(r));
    const string& error = std::get<string>(r);
    // An expected text ending in the full-width colon is followed by details that vary, so only
    // its start is compared.
    if (c.error.ends_with("：")) {
      EXPECT_TRUE(error.starts_with(c.error)) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
  // The last case asked no categories: page 1 for a first look, then pages 1 and 2.
  EXPECT_EQ(logged("/categories"), json::array());
  EXPECT_EQ(logged("/replies").size(), 3u);
  clear_faults();
}

// 250 scripts, ten of them starred and the last moved to the top; page 2 of one pull answered
// with a fault. The panel's lists and its file are the server's whole library or stay as they
// were: never a part of it, never a mix of two states.
TEST_F(LibrarySync, APullThatMeetsABadOrShiftedPageAppliesNothingPartial) {
  add_replies(250);
  // Runs the whole pull on the calling thread; its message then waits in the inbox for drain.
  const auto pull = [this] { library::pull_worker(library::panel_sync_routines(), library::session_number()); };
  pull();
  ASSERT_TRUE(panel.drain(1));
  ASSERT_EQ(panel.model.templates.size(), 250u);
  vector<string> starred;
  // With pages of 100, 99 and 100 as well as 199 and 200 lie on either side of a page border, so a
  // page lost or read twice would also show in the stars.
  for (const int i : {3, 50, 99, 100, 105, 150, 199, 200, 225, 249}) starred.push_back("话术" + std::to_string(i));
  for (library::ReplyTemplate& t : panel.model.templates)
    t.fav = std::find(starred.begin(), starred.end(), t.title) != starred.end();
  // Through reverse iterators, a rotation by one brings the last element to the front: a, b, c
  // becomes c, a, b. So 话术249 now leads the list.
  std::rotate(panel.model.templates.rbegin(), panel.model.templates.rbegin() + 1, panel.model.templates.rend());
  panel.save();
  // Puts order and stars into one list of texts, so a single comparison covers both.
  const auto shown = [this] {
    vector<string> out;
    for (const library::ReplyTemplate& t : panel.model.templates) out.push_back(t.title + (t.fav ? "⭐" : ""));
    return out;
  };
  const vector<string> whole = shown();
  ASSERT_EQ(whole.front(), "话术249⭐");
  const json page2 = {{"path", "/replies"}, {"method", "GET"}, {"query", {{"page", "2"}}}, {"times", 1}};
  // Adds the page-2 filter to a fault. Its times of 1 matters: when the pull reads again, the
  // second request for page 2 gets the true answer.
  const auto on_page2 = [&](json rule) {
    rule.update(page2);
    return rule;
  };

  struct Case {
    const char* why;
    json fault;
    string failed;  // the toast; empty: the pull reads again and brings the whole library
  };
  // The fourth to sixth cases are well-formed JSON with unusable content, and the expected text
  // names page 2; in the sixth all 4 entries are unreadable. The last is a valid page that merely
  // falls short of its total, which counts as a shifted list and is read again.
  const Case cases[] = {
      {"cut off half-way", {{"truncate", true}}, "请求失败"},
      {"a server error", {{"status", 500}}, "模拟故障（HTTP 500）"},
      {"an HTML page", {{"body", "<html>维护中</html>"}}, "请求失败"},
      {"a list and a total of the wrong kind", {{"json", {{"code", 0}, {"data", {{"list", "x"}, {"total", "y"}}}}}},
       library::malformed_page_text(2)},
      {"no total", {{"json", {{"code", 0}, {"data", {{"list", json::array()}}}}}}, library::malformed_page_text(2)},
      {"scripts that cannot be read",
       {{"json",
         {{"code", 0},
          {"data",
           {{"list", json::array({{{"id", "zz"}}, nullptr, 5, {{"id", 101}, {"title", nullptr}, {"content", "x"}}})},
            {"total", 250}}}}}},
       library::unreadable_replies_text(2, 4)},
      {"an empty list short of the total", {{"json", {{"code", 0}, {"data", {{"list", json::array()}, {"total", 250}}}}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const string file_before = panel.file_text();
    // Taken anew in each round, because the clean pull at the end of every case saves too.
    const size_t saves = panel.saves;
    clear_log();
    cloud.fault(on_page2(c.fault));
    pull();
    ASSERT_TRUE(panel.drain(1));
    const PanelMsg last = panel.messages().back();
    if (c.failed.empty()) {
      EXPECT_TRUE(std::holds_alternative<PanelMsg::Reload>(last.body)) << failed_text(last);
      // 1 + 2 + 3 requests: the fault stops the first reading at page 2, and the second reading
      // takes every page.
      EXPECT_EQ(logged("/replies").size(), 6u) << "a first look, then pages 1 and 2, then all three again";
      EXPECT_EQ(panel.saves, saves + 1);
    } else {
      EXPECT_EQ(failed_text(last), c.failed);
      EXPECT_EQ(panel.toast, c.failed);
      EXPECT_EQ(panel.saves, saves);
      // Compared inside EXPECT_TRUE, so a failure does not print two files of 250 scripts.
      EXPECT_TRUE(panel.file_text() == file_before) << "the file is not written";
    }
    EXPECT_EQ(shown(), whole);
    clear_faults();
    // A failed pull must not block the next one or cost it the stars and the order.
    pull();
    ASSERT_TRUE(panel.drain(1));
    EXPECT_EQ(shown(), whole) << "then a clean pull";
  }

  // Another device deletes ten scripts of page 1 while page 2 is on its way.
  vector<int64_t> gone;
  vector<string> left;
  for (const library::ReplyTemplate& t : panel.model.templates) {
    // Reads the number behind the prefix, whose length is counted in bytes: 话术12 gives 12.
    const int n = std::stoi(t.title.substr(string("话术").size()));
    // 话术10 to 话术19 are deleted; none is starred. What remains, in the panel's order, is the list
    // expected at the end.
    if (n >= 10 && n < 20)
      gone.push_back(*t._cloudId);
    else
      left.push_back(t.title + (t.fav ? "⭐" : ""));
  }
  ASSERT_EQ(gone.size(), 10u);
  const long long held = cloud.hold(page2);
  // The pull needs a thread of its own, since it is stuck on the held page while this one deletes.
  std::thread running(pull);
  const bool in_flight = cloud.wait_held(held);
  if (in_flight) {
    // The deletions go straight to the server, so the panel learns of them only through its pull.
    auto client = cloud.client();
    for (const int64_t id : gone)
      EXPECT_TRUE(client.Delete("/api/replies/" + std::to_string(id), {{"Authorization", "Bearer " + *token}}));
  }
  cloud.release(held);
  // Joined before the assertion below: returning with the thread still joinable would end the
  // whole program.
  running.join();
  ASSERT_TRUE(in_flight) << "page 2 never reached the server";
  ASSERT_TRUE(panel.drain(1));
  EXPECT_TRUE(std::holds_alternative<PanelMsg::Reload>(panel.messages().back().body));
  // With ten scripts gone from the front, the later ones move up by ten. At 100 a page, page 2
  // would then begin at 话术110, and joining it to the old page 1 would lose 话术100 to 109 and keep
  // the deleted ones.
  EXPECT_EQ(shown(), left);
  EXPECT_EQ(library::load_panel_data(panel.file_text()).templates.size(), 240u);
}

TEST_F(LibrarySync, EachResyncPullsSevenHundredMillisecondsAfterItsCall) {
  vector<double> called;
  for (int i = 0; i < 3; ++i) {
    // Taken before the call, so the measured distance cannot come out shorter than the real delay.
    called.push_back(unix_seconds());
    library::resync_later();
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(panel.drain(3));
  const json pulls = logged("/replies");
  // Three calls 150 ms apart fall within one delay, yet they are not merged: each gets its own
  // pull.
  ASSERT_EQ(pulls.size(), 3u) << pulls;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Pairs the pulls with the calls in order and allows 5 ms below the 700.
    EXPECT_GE(pulls[i]["time"].get<double>() - called[i], 0.695);
    EXPECT_TRUE(std::holds_alternative<PanelMsg::Reload>(panel.messages()[i].body));
  }
}

TEST_F(LibrarySync, AMemberCreationIsPulledBackOnlyOnceItsRequestHasFinished) {
  // The empty name and the spaces around the password must reach the server untouched, unlike the
  // trimmed names of categories.
  expect_pulled_back_after("/auth/subaccounts", R"({"accounts":[{"name":"","password":"  abcdef  "}]})",
                           "子账号已创建", [] { library::create_sub_account("", "  abcdef  "); });
  if (HasFatalFailure()) return;
  // The pull behind the creation brings only the library, so the one member is still the seeded
  // one.
  EXPECT_EQ(panel.sub_accounts.size(), 1u) << "the member list is left as it was";
  const json members = api("GET", "/auth/subaccounts")["subaccounts"];
  ASSERT_EQ(members.size(), 1u);
  // The server makes up a name when it gets an empty one.
  EXPECT_TRUE(members[0]["name"].get<string>().starts_with("员工")) << members;
}

TEST_F(LibrarySync, AMemberDeletionKeepsTheMinusSign) {
  library::delete_sub_account_on_server(-5);
  ASSERT_TRUE(panel.drain(2));  // the server knows no such member; the resync follows
  const json deletes = cloud.call("GET", "/__test/requests?method=DELETE");
  ASSERT_EQ(deletes.size(), 1u);
  // The id is signed: -5 has to appear in the path as it is, not as a large unsigned number.
  EXPECT_EQ(deletes[0]["path"], "/api/auth/subaccounts/-5");
  const auto msgs = panel.messages();
  EXPECT_FALSE(failed_text(msgs[0]).empty()) << failed_text(msgs[0]);
  EXPECT_NE(failed_text(msgs[0]), "(not a failure)");
  // The resync follows even though the deletion was refused.
  EXPECT_TRUE(std::holds_alternative<PanelMsg::Reload>(msgs[1].body));
}

TEST_F(LibrarySync, AnOlderPullFinishingLastDoesNotWin) {
  add_replies(1, "旧");
  // A pull asks for the scripts before the categories, so the older one is stopped here when it
  // has already read a list with only 旧0. The single hold leaves the newer pull's categories
  // alone.
  const long long held = cloud.hold({{"path", "/categories"}, {"times", 1}});
  std::thread older([r = library::panel_sync_routines()] { library::pull_worker(r, library::session_number()); });
  const bool in_flight = cloud.wait_held(held);
  if (in_flight) {
    add_replies(1, "新");
    // Runs to its end on this thread while the older pull is still held, so its message is the
    // first in the inbox.
    library::pull_worker(library::panel_sync_routines(), library::session_number());
  }
  cloud.release(held);
  // Released and joined before the assertion, as a thread left joinable would end the program.
  older.join();
  ASSERT_TRUE(in_flight) << "the older pull's categories never reached the server";
  ASSERT_TRUE(panel.drain(2));
  ASSERT_EQ(panel.model.templates.size(), 2u) << "the newer pull, with both scripts";
  EXPECT_EQ(panel.model.templates[1].title, "新0");
  // Two messages but one save: the older pull's message is dropped and does not reach the file.
  EXPECT_EQ(panel.saves, 1u);
  EXPECT_NE(panel.file_text().find("新0"), string::npos);
}

TEST_F(LibrarySync, ARefreshFromBeforeALogOutIsDropped) {
  add_replies(2);
  const string before = panel.file_text();
  std::vector<long long> held;
  // One hold for each of the refresh's three requests, so no answer can arrive before the session
  // moves.
  for (const char* path : {"/replies", "/auth/me", "/auth/subaccounts"}) held.push_back(cloud.hold({{"path", path}, {"times", 1}}));
  ASSERT_TRUE(library::refresh_from_cloud());
  bool in_flight = true;
  // wait_held stands first in the condition, so each hold is waited for even after one has failed.
  for (long long id : held) in_flight = cloud.wait_held(id) && in_flight;
  // Makes the session number the workers started with out of date, without the rest of a log-out.
  library::move_session();
  // Also lets the held requests go; the three messages awaited below depend on it.
  clear_faults();
  ASSERT_TRUE(in_flight) << "the refresh's requests were all on their way before the session moved";
  // All three still arrive, and each is dropped because it belongs to the earlier session.
  ASSERT_TRUE(panel.drain(3));
  EXPECT_EQ(panel.account->phone, "138");
  EXPECT_EQ(panel.sub_accounts.size(), 1u);
  expect_unchanged(before);
}

// The panel made with a data file in which the user starred 话术1 and moved 话术2 to the top; then
// the pull that follows the log-in, with a script another session added meanwhile, and the resync
// behind an edit of 话术0: the star and the order stay, in the list and in the file, and what the
// server holds of the scripts wins.
TEST_F(LibrarySync, StarsAndTheUsersOrderSurviveTheLogInPullAndAnEditsResync) {
  add_replies(3);
  const library::PullResult pulled = library::pull_library(library::panel_sync_routines().request);
  ASSERT_TRUE(std::holds_alternative<library::LibraryLists>(pulled));
  library::LibraryLists left = std::get<library::LibraryLists>(pulled);
  ASSERT_EQ(left.templates.size(), 3u);
  left.templates[1].fav = true;
  // Rotating by two turns 0, 1⭐, 2 into 2, 0, 1⭐.
  std::rotate(left.templates.begin(), left.templates.begin() + 2, left.templates.end());
  ASSERT_TRUE(library::write_panel_data_file(panel.data_file, library::panel_document_text(left.sub_cats, left.templates)));
  // Starts from an empty model and fills it from the file alone, so the star and the order can
  // only have come from there.
  panel.model = {};
  library::apply_panel_data(panel.model, library::read_panel_data_file(panel.data_file));
  // Made after the file was written, so the panel does not know this script until the pull.
  api("POST", "/replies", {{"title", "别处新建"}, {"content", "内容"}, {"category_id", category}});
  clear_log();

  const auto titles = [](const vector<library::ReplyTemplate>& scripts) {
    vector<string> out;
    for (const library::ReplyTemplate& t : scripts) out.push_back(t.title + (t.fav ? "⭐" : ""));
    return out;
  };
  const auto in_file = [&] { return titles(library::load_panel_data(panel.file_text()).templates); };
  ASSERT_EQ(titles(panel.model.templates), (vector<string>{"话术2", "话术0", "话术1⭐"}));

  ASSERT_TRUE(library::refresh_from_cloud());
  ASSERT_TRUE(panel.drain(3));
  // The known scripts keep the user's order, and the new one goes to the end.
  const vector<string> pulled_in = {"话术2", "话术0", "话术1⭐", "别处新建"};
  EXPECT_EQ(titles(panel.model.templates), pulled_in);
  EXPECT_EQ(in_file(), pulled_in);
  EXPECT_EQ(panel.saves, 1u);

  // The script dialog changes 话术0 in place and saves the file, then sends it, with its resync.
  library::ReplyTemplate& edited = panel.model.templates[1];
  ASSERT_TRUE(edited._cloudId);
  edited.title = "话术0 改";
  panel.save();
  // The new content goes only to the server and is not set in the panel, so finding it there later
  // shows that the resync took the server's copy.
  library::save_reply_on_server(edited.id, edited._cloudId, edited.title, "新内容", category);
  // Two messages: the save's own, then that of the resync behind it.
  ASSERT_TRUE(panel.drain(2));
  const vector<string> resynced = {"话术2", "话术0 改", "话术1⭐", "别处新建"};
  EXPECT_EQ(titles(panel.model.templates), resynced);
  EXPECT_EQ(in_file(), resynced);
  EXPECT_EQ(panel.model.templates[1].content, "新内容") << "the server's copy";
  EXPECT_EQ(panel.toast, "已保存");
  // The script has a server id, so the edit is one PUT to it.
  EXPECT_EQ(logged("/replies/*", "PUT").size(), 1u);
}

}  // namespace
