// Worker results and the workers that make them: what applying each kind of message does to the
// panel's state (stale and logged-out answers included), the AI answer's cards, and the worker
// bodies over canned answers with a plain queue for the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/cloud_sync.h"
#include "library/panel_msg.h"
#include "library_fake_server.h"

namespace {

using namespace std::chrono_literals;
using library::AccountInfo;
using library::AiResultItem;
using library::LibraryLists;
using library::PanelMsg;
using library::SubAccount;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::FakePanelServer;
using testing_support::Posted;
using Clock = std::chrono::steady_clock;

// What a message may change, held as the panel holds it.
struct State {
  // The members stand apart from the panel so that a test can set them, apply one message and
  // compare them afterwards.
  library::PanelModel model;
  bool logged_in = false;
  std::optional<AccountInfo> account;
  vector<SubAccount> sub_accounts;
  bool ai_busy = false;
  string ai_message;
  vector<AiResultItem> ai_results;
  std::optional<string> toast_text;
  // Starts at the clock's epoch, while apply() passes 5 s by default, so a toast that was really
  // set can be told from one left alone.
  Clock::time_point toast_since{};
  // Number of the newest pull applied. A reload must carry a greater one: with 10 here, pulls 9
  // and 10 are dropped and 11 is taken.
  uint64_t last_pull = 0;
  // Read, not changed, by the cases below: it decides whether an AI failure also reaches the
  // message line.
  bool ai_tab = false;
  size_t ai_count_choice = 4;

  // `session` is the panel's current session, compared with the stamp inside the message. The
  // result says whether the library has to be saved.
  bool apply(PanelMsg msg, uint64_t session, Clock::time_point now = Clock::time_point(5s)) {
    // The target is filled by position, so this list must follow the order of InboxTarget's
    // members. What a message changes through it shows up in this State.
    library::InboxTarget t{model,      logged_in, account,     sub_accounts, ai_busy, ai_message,
                           ai_results, toast_text, toast_since, last_pull,   ai_tab,  ai_count_choice};
    return library::apply_panel_msg(t, std::move(msg), session, now);
  }
};

// The script has server id 1 and no favourite mark. Its category equals the one in
// earlier_state(), so a reload with it leaves sub_cats looking the same.
LibraryLists one_script(const string& id) {
  return {{{id, 1, "t", "c", "cat_1", false}}, {{"cat_1", "group_work", "售前", 1}}, library::default_nav_groups()};
}

// A panel that held script "old" and category "cat_1", with a toast and AI cards showing.
State earlier_state() {
  State s;
  // The script has server id 9 and is a favourite, which the case of the kept mark depends on. The
  // group key is still "all", so visible becomes {0}.
  library::set_panel_model(s.model, {{"old", 9, "旧", "x", "cat_1", true}}, {{"cat_1", "group_work", "售前", 1}},
                           library::default_nav_groups());
  s.logged_in = true;
  s.account = AccountInfo{"138", "甲", "owner", true};
  s.sub_accounts = {{5, "1002", "小王", "active"}};
  s.ai_busy = true;
  s.ai_message = "earlier";
  s.ai_results = {{"回复", "earlier"}};
  // toast_since is left at its default, so a new toast differs from this one in time as well as in
  // text.
  s.toast_text = "earlier";
  s.last_pull = 10;
  return s;
}

// Each case applies one message to a fresh earlier state and compares the result, field by field,
// with that same state after the case's own edits. Fields the case does not mention must therefore
// come out unchanged.
TEST(LibraryInbox, EachKindOfMessage) {
  constexpr uint64_t kNow = 3;  // the current session
  struct Case {
    const char* why;
    PanelMsg msg;
    bool ai_tab;
    // Expected result of apply(): true for a reload that was taken and for a saved script that was
    // found in the list.
    bool save;
    // Left empty where the message must change nothing, as for a dropped one.
    std::function<void(State&)> expect;  // changes from earlier_state()
  };
  const State before = earlier_state();
  // Messages stamped kNow - 1, that is 2, show what outlives a session. Library, account and
  // member list are dropped, since they describe the earlier login. Failures, notices and AI
  // answers still count, and a save shows its toast but no longer touches the list.
  const Case cases[] = {
      {"a newer library replaces the lists and is saved", {PanelMsg::Reload{one_script("srv_1"), 11}, kNow}, false, true,
       [](State& s) {
         // The favourite mark does not carry over here: the new script has server id 1, the old
         // one 9.
         s.model.templates = one_script("srv_1").templates;
         s.model.visible = {0};
         s.last_pull = 11;
       }},
      {"a library that still holds a script keeps its favourite mark",
       {PanelMsg::Reload{{{{"srv_9", 9, "新", "y", "cat_1", false}}, {{"cat_1", "group_work", "售前", 1}},
                          library::default_nav_groups()},
                         11},
        kNow},
       false, true,
       [](State& s) {
         // Old and new script have different ids, "old" and "srv_9", and share only the server id
         // 9. The mark is carried over by that number, although the pulled script arrives without
         // one.
         s.model.templates = {{"srv_9", 9, "新", "y", "cat_1", true}};
         s.model.visible = {0};
         s.last_pull = 11;
       }},
      {"an empty library empties the lists", {PanelMsg::Reload{{{}, {}, library::default_nav_groups()}, 12}, kNow},
       false, true,
       [](State& s) {
         // An empty library is a valid answer and not a failure: it counts as pull 12 and is
         // saved.
         s.model.templates.clear();
         s.model.sub_cats.clear();
         s.model.visible.clear();
         s.last_pull = 12;
       }},
      {"an older pull finishing later is dropped", {PanelMsg::Reload{one_script("srv_1"), 9}, kNow}, false, false, {}},
      {"the same pull twice is dropped", {PanelMsg::Reload{one_script("srv_1"), 10}, kNow}, false, false, {}},
      {"a library of an earlier session is dropped", {PanelMsg::Reload{one_script("srv_1"), 50}, kNow - 1}, false,
       false, {}},
      {"the AI's failure: toast, AI no longer busy", {PanelMsg::Failed{"请求失败", true}, kNow}, false, false,
       [](State& s) {
         // The message line keeps "earlier", because the AI tab is not the one showing.
         s.ai_busy = false;
         s.toast_text = "请求失败";
         s.toast_since = Clock::time_point(5s);
       }},
      {"the AI's failure on the AI tab also fills its message line", {PanelMsg::Failed{"请求失败", true}, kNow}, true, false,
       [](State& s) {
         s.ai_busy = false;
         s.ai_message = "请求失败";
         s.toast_text = "请求失败";
         s.toast_since = Clock::time_point(5s);
       }},
      {"an empty AI failure: no toast, busy ends", {PanelMsg::Failed{"", true}, kNow}, false, false,
       [](State& s) { s.ai_busy = false; }},
      {"an empty AI failure on the AI tab empties its line", {PanelMsg::Failed{"", true}, kNow}, true, false,
       [](State& s) {
         // The empty text is written to the line, but the toast that was showing stays.
         s.ai_busy = false;
         s.ai_message.clear();
       }},
      {"an AI failure of an earlier session still counts", {PanelMsg::Failed{"登录已过期，请重新登录", true}, kNow - 1}, false,
       false,
       [](State& s) {
         // The AI run has ended whatever the session is; dropping this message would leave the
         // panel busy.
         s.ai_busy = false;
         s.toast_text = "登录已过期，请重新登录";
         s.toast_since = Clock::time_point(5s);
       }},
      {"another worker's failure during an AI run is a toast alone: busy and the line stay",
       {PanelMsg::Failed{"登录已过期，请重新登录"}, kNow}, true, false,
       [](State& s) {
         // Failed was built without its second value here, so it does not count as the AI's.
         // Ending busy on it would free the panel while the AI run is still going.
         s.toast_text = "登录已过期，请重新登录";
         s.toast_since = Clock::time_point(5s);
       }},
      {"another worker's empty failure changes nothing", {PanelMsg::Failed{""}, kNow}, true, false, {}},
      {"an empty notice is still a toast", {PanelMsg::Notice{""}, kNow}, false, false,
       [](State& s) {
         // Unlike an empty failure, an empty notice replaces the toast and restarts its time.
         s.toast_text = "";
         s.toast_since = Clock::time_point(5s);
       }},
      {"a notice of an earlier session still counts", {PanelMsg::Notice{"子账号已删除"}, kNow - 1}, false, false,
       [](State& s) {
         s.toast_text = "子账号已删除";
         s.toast_since = Clock::time_point(5s);
       }},
      {"the account replaces the earlier one", {PanelMsg::Account{{"139", "乙", "member", false}}, kNow}, false, false,
       [](State& s) { s.account = AccountInfo{"139", "乙", "member", false}; }},
      {"an account of an earlier session is dropped", {PanelMsg::Account{{"139", "乙", "member", false}}, kNow - 1},
       false, false, {}},
      {"the member list replaces the earlier one", {PanelMsg::SubAccounts{}, kNow}, false, false,
       [](State& s) { s.sub_accounts.clear(); }},
      {"a member list of an earlier session is dropped", {PanelMsg::SubAccounts{}, kNow - 1}, false, false, {}},
      {"an AI answer becomes cards and ends busy", {PanelMsg::AiText{"【安抚式】 好的 "}, kNow}, false, false,
       [](State& s) {
         // The blanks around the section's text are trimmed, and the message line is left as it
         // was.
         s.ai_busy = false;
         s.ai_results = {{"安抚式", "好的"}};
       }},
      {"a blank AI answer: no card, the message line says so", {PanelMsg::AiText{" \n"}, kNow - 1}, true, false,
       [](State& s) {
         // The earlier cards go too, so that they do not pass for the new answer.
         s.ai_busy = false;
         s.ai_results.clear();
         s.ai_message = "AI 没有返回有效内容";
       }},
      {"a saved script gets its server id and is saved", {PanelMsg::Saved{"old", 77}, kNow}, false, true,
       [](State& s) {
         // The script is found by its local id "old". Only the server id changes, from 9 to 77;
         // the local id stays.
         s.model.templates[0]._cloudId = 77;
         s.toast_text = "已保存";
         s.toast_since = Clock::time_point(5s);
       }},
      {"a saved script no longer in the list: the toast only", {PanelMsg::Saved{"local_1", 77}, kNow}, false, false,
       [](State& s) {
         // Nothing in the list changed, so there is nothing to save.
         s.toast_text = "已保存";
         s.toast_since = Clock::time_point(5s);
       }},
      {"a save of an earlier session: the toast only", {PanelMsg::Saved{"old", 77}, kNow - 1}, false, false,
       [](State& s) {
         // The script "old" is in the list, yet 77 is not stored: the number belongs to the
         // session that has ended.
         s.toast_text = "已保存";
         s.toast_since = Clock::time_point(5s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new state for each case, so no case builds on what the one before it changed.
    State s = earlier_state();
    s.ai_tab = c.ai_tab;
    const auto copy = [](const PanelMsg& m) { return m; };
    EXPECT_EQ(s.apply(copy(c.msg), kNow), c.save);
    State expected = before;
    expected.ai_tab = c.ai_tab;
    if (c.expect) c.expect(expected);
    EXPECT_EQ(s.model.templates, expected.model.templates);
    EXPECT_EQ(s.model.sub_cats, expected.model.sub_cats);
    EXPECT_EQ(s.model.visible, expected.model.visible);
    EXPECT_EQ(s.logged_in, expected.logged_in);
    EXPECT_EQ(s.account, expected.account);
    EXPECT_EQ(s.sub_accounts, expected.sub_accounts);
    EXPECT_EQ(s.ai_busy, expected.ai_busy);
    EXPECT_EQ(s.ai_message, expected.ai_message);
    EXPECT_EQ(s.ai_results, expected.ai_results);
    EXPECT_EQ(s.toast_text, expected.toast_text);
    EXPECT_EQ(s.toast_since, expected.toast_since);
    EXPECT_EQ(s.last_pull, expected.last_pull);
  }
}

TEST(LibraryInbox, AnAccountMarksThePanelLoggedIn) {
  State s;
  // Even an account with nothing filled in logs the panel in: the arrival of the message counts,
  // not its contents.
  ASSERT_FALSE(s.apply({PanelMsg::Account{{}}, 7}, 7));
  EXPECT_TRUE(s.logged_in);
  EXPECT_EQ(s.account, AccountInfo{});
  State late;
  // Stamped 6 while the panel is at 7, so the message is dropped as a whole.
  ASSERT_FALSE(late.apply({PanelMsg::Account{{}}, 6}, 7));
  EXPECT_FALSE(late.logged_in) << "an account of a session that has ended does not log the panel in";
  EXPECT_FALSE(late.account);
}

// An answer is cut into sections at its markers, the known ones are put in style order, and only
// then is the list shortened to the number chosen.
TEST(LibraryInbox, AiAnswerCards) {
  struct Case {
    const char* why;
    string answer;
    // An index into the choices and not a number of cards: 0 keeps up to five, 1 up to three, and
    // the other values tried here, 2 and 4, keep one.
    size_t count_choice;
    vector<AiResultItem> cards;
  };
  const string all_five = "【安抚式】a\n【专业式】b\n【简洁式】c\n【拉近式】d\n【行动式】e";
  // In the case of four lines the text gives A, B, C, D under their labels. Style order makes that
  // B, D, A, C, and keeping three drops C, although it comes before D in the text. The order of
  // these two steps thus decides which cards survive. With no known label in the text, the whole
  // trimmed answer becomes a single card.
  const Case cases[] = {
      {"cards follow style order, an unknown label ends a section and is dropped",
       "【专业式】A【安抚式】B【其他】C", 1, {{"安抚式", "B"}, {"专业式", "A"}}},
      {"five kept", all_five, 0, {{"安抚式", "a"}, {"专业式", "b"}, {"简洁式", "c"}, {"拉近式", "d"}, {"行动式", "e"}}},
      {"three kept", all_five, 1, {{"安抚式", "a"}, {"专业式", "b"}, {"简洁式", "c"}}},
      {"one kept for 2", all_five, 2, {{"安抚式", "a"}}},
      {"one kept for the initial 4", all_five, 4, {{"安抚式", "a"}}},
      {"a marker twice: the first section only", "【简洁式】one【简洁式】two", 0, {{"简洁式", "one"}}},
      {"an empty section still gives a card", "【安抚式】【专业式】x", 0, {{"安抚式", ""}, {"专业式", "x"}}},
      {"no marker: one card of the trimmed answer", "\u3000 请您放心。\n", 0, {{"回复", "请您放心。"}}},
      {"a blank answer: none", " \u3000\n", 0, {}},
      {"four lines, three kept, in style order", "【简洁式】A\n【安抚式】B\n【行动式】C\n【专业式】D", 1,
       {{"安抚式", "B"}, {"专业式", "D"}, {"简洁式", "A"}}},
      {"a line feed alone after a marker: an empty card", "【安抚式】\n【专业式】好的", 0, {{"安抚式", ""}, {"专业式", "好的"}}},
      {"a section ends at any 【", "【安抚式】X【其他】Y", 0, {{"安抚式", "X"}}},
      {"only unknown labels: the whole answer as one card", "【其他】Y", 0, {{"回复", "【其他】Y"}}},
      {"an empty answer: none", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(library::ai_answer_cards(c.answer, c.count_choice), c.cards);
  }
}

// The panel's side of a worker: a plain queue.
library::PanelSyncRoutines routines(FakePanelServer& server, Posted& posted) {
  // The workers reach the server and the queue through these callbacks, so both objects must
  // outlive each thread that is given the result.
  library::PanelSyncRoutines r;
  r.request = server.request();
  r.post = posted.sink();
  // An empty string is still a token; only nullopt means that nobody is logged in.
  r.current_token = [] { return std::optional<string>(""); };
  return r;
}

TEST(LibraryWorkers, EachPostsOneMessageStampedWithItsSession) {
  FakePanelServer server;
  Posted posted;
  const auto r = routines(server, posted);
  // Each path's queue holds a success and then a failure, so the first call of a worker below
  // takes the one and the second call the other.
  server.answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", {{{"id", 1}}}}, {"total", 1}}),
                                                FakePanelServer::fail("登录已过期，请重新登录")});
  server.answer("/categories", {FakePanelServer::ok(json::array())});
  server.answer("/auth/me", {FakePanelServer::ok({{"user", {{"role", "admin"}}}}), FakePanelServer::fail("请求失败")});
  server.answer("/auth/subaccounts", {FakePanelServer::ok({{"subaccounts", {{{"id", 2}}}}}), FakePanelServer::fail("x")});

  // The workers run on this thread one after another, so messages 0 to 5 are in the order of the
  // calls.
  library::pull_worker(r, 41);
  library::pull_worker(r, 41);
  library::account_worker(r, 41);
  library::account_worker(r, 41);
  library::sub_accounts_worker(r, 41);
  library::sub_accounts_worker(r, 41);
  ASSERT_EQ(posted.messages.size(), 6u);
  // 41 is simply the number passed in: a worker stamps what it was given at its start and does not
  // ask for the current session when it finishes.
  for (const PanelMsg& m : posted.messages) EXPECT_EQ(m.session, 41u);

  const auto* reload = std::get_if<PanelMsg::Reload>(&posted.messages[0].body);
  ASSERT_TRUE(reload);
  EXPECT_EQ(reload->library.templates.size(), 1u);
  // A panel starts with last_pull 0 and takes only greater numbers, so a pull numbered 0 would be
  // dropped.
  EXPECT_GT(reload->pull, 0u);
  ASSERT_TRUE(std::holds_alternative<PanelMsg::Failed>(posted.messages[1].body));
  EXPECT_EQ(std::get<PanelMsg::Failed>(posted.messages[1].body).text, "登录已过期，请重新登录");
  ASSERT_TRUE(std::holds_alternative<PanelMsg::Account>(posted.messages[2].body));
  EXPECT_TRUE(std::get<PanelMsg::Account>(posted.messages[2].body).info.admin);
  ASSERT_TRUE(std::holds_alternative<PanelMsg::Failed>(posted.messages[3].body));
  EXPECT_EQ(std::get<PanelMsg::Failed>(posted.messages[3].body).text, "请求失败");
  ASSERT_TRUE(std::holds_alternative<PanelMsg::SubAccounts>(posted.messages[4].body));
  EXPECT_EQ(std::get<PanelMsg::SubAccounts>(posted.messages[4].body).list.size(), 1u);
  // The member list differs from the pull and the account: its failure arrives as an empty list
  // and not as a Failed message.
  ASSERT_TRUE(std::holds_alternative<PanelMsg::SubAccounts>(posted.messages[5].body)) << "a failed list is a list";
  EXPECT_TRUE(std::get<PanelMsg::SubAccounts>(posted.messages[5].body).list.empty());
}

TEST(LibraryWorkers, PullsAreNumberedAtTheirStart) {
  // Two pulls: the first begins first but its categories come last; the second's library is
  // the newer one and wins, whichever message arrives later.
  FakePanelServer fast;
  fast.answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", {{{"id", 2}}}}, {"total", 1}})});
  fast.answer("/categories", {FakePanelServer::ok(json::array())});
  std::mutex gate;
  // Locked before the older pull's thread starts, so that pull cannot get past its categories
  // until the gate opens.
  gate.lock();
  FakePanelServer slow;
  slow.answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", {{{"id", 1}}}}, {"total", 1}})});
  slow.answer("/categories", {FakePanelServer::ok(json::array())});
  Posted posted;
  library::PanelSyncRoutines held = routines(slow, posted);
  held.request = [&](std::string_view m, std::string_view p, std::optional<json> b) {
    // The guard lives only for this one statement: it waits for the gate and lets go at once,
    // without holding it during the answer.
    if (p == "/categories") std::lock_guard g(gate);
    return slow.handle(m, p, std::move(b));
  };
  std::thread older([&] { library::pull_worker(held, 1); });
  while (slow.paths().empty()) std::this_thread::sleep_for(1ms);
  // The wait above ensures that the older pull has begun and has its number. This one gets a
  // greater number and posts its message first, while the other is still held.
  library::pull_worker(routines(fast, posted), 1);
  // Unlocked by the thread that locked it, as std::mutex demands, and before the join, which would
  // otherwise wait for ever.
  gate.unlock();
  older.join();
  ASSERT_EQ(posted.messages.size(), 2u);

  State s;
  // The newer library is applied first, then the older one arrives with a smaller number and is
  // dropped. If pulls were numbered at their end, the older would win here.
  for (PanelMsg& m : posted.messages) (void)s.apply(std::move(m), 1);
  ASSERT_EQ(s.model.templates.size(), 1u);
  EXPECT_EQ(s.model.templates[0].id, "srv_2");
}

TEST(LibraryWorkers, AFailedResyncPostsNothing) {
  FakePanelServer server;
  Posted posted;
  server.answer(library::replies_page_path(1), {FakePanelServer::fail("请求失败：timeout")});
  // The default mark stands for no change to wait for. pull_worker would post a Failed for this
  // same answer, but a resync keeps quiet.
  library::resync_worker(routines(server, posted), 1, {}, 0ms);
  EXPECT_EQ(server.paths(), vector<string>{library::replies_page_path(1)});
  EXPECT_TRUE(posted.messages.empty());
}

TEST(LibraryWorkers, TeamMemberChanges) {
  struct Case {
    const char* why;
    bool create;
    cloud::ApiResult answer;
    string method, path;
    std::optional<json> body;
    // Compared only after a success; the refused cases leave it empty and expect the server's own
    // text instead.
    PanelMsg::Notice notice;  // when the answer is a success
  };
  // The password must reach the server with its spaces and the name even when empty: neither is
  // trimmed or left out. A negative id goes into the path with its sign.
  const Case cases[] = {
      {"create with an empty name and a spaced password", true, FakePanelServer::ok(nullptr), "POST", "/auth/subaccounts",
       json{{"accounts", {{{"name", ""}, {"password", "  abcdef  "}}}}}, {"子账号已创建"}},
      {"create refused", true, FakePanelServer::fail("子账号数量已达上限"), "POST", "/auth/subaccounts",
       json{{"accounts", {{{"name", ""}, {"password", "  abcdef  "}}}}}, {}},
      {"delete a negative id", false, FakePanelServer::ok(nullptr), "DELETE", "/auth/subaccounts/-5", std::nullopt,
       {"子账号已删除"}},
      {"delete refused", false, FakePanelServer::fail("无权限"), "DELETE", "/auth/subaccounts/-5", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePanelServer server;
    server.answer(c.path, {c.answer});
    Posted posted;
    // Handed to the worker still pending; the worker has to finish it whether the server accepts
    // or refuses.
    const auto mark = library::ChangeMark::pending();
    if (c.create)
      library::create_sub_account_worker(routines(server, posted), 8, "", "  abcdef  ", mark);
    else
      library::delete_sub_account_worker(routines(server, posted), 8, -5, mark);
    // If a refused change left its mark pending, a resync waiting on it would hang, and so would
    // this line.
    mark.wait();  // finished: returns at once
    ASSERT_EQ(server.seen.size(), 1u);
    EXPECT_EQ(server.seen[0].method, c.method);
    EXPECT_EQ(server.seen[0].path, c.path);
    EXPECT_EQ(server.seen[0].body, c.body);
    ASSERT_EQ(posted.messages.size(), 1u);
    EXPECT_EQ(posted.messages[0].session, 8u);
    if (c.answer.ok) {
      ASSERT_TRUE(std::holds_alternative<PanelMsg::Notice>(posted.messages[0].body));
      EXPECT_EQ(std::get<PanelMsg::Notice>(posted.messages[0].body).text, c.notice.text);
    } else {
      ASSERT_TRUE(std::holds_alternative<PanelMsg::Failed>(posted.messages[0].body));
      EXPECT_EQ(std::get<PanelMsg::Failed>(posted.messages[0].body).text, c.answer.error);
    }
  }
}

TEST(LibraryWorkers, AResyncWaitsForItsChangesRequest) {
  FakePanelServer server;
  server.answer("/auth/subaccounts", {FakePanelServer::ok(nullptr)});
  server.answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", json::array()}, {"total", 0}})});
  server.answer("/categories", {FakePanelServer::ok(json::array())});
  Posted posted;
  std::mutex gate;
  gate.lock();
  library::PanelSyncRoutines r = routines(server, posted);
  r.request = [&](std::string_view m, std::string_view p, std::optional<json> b) {
    // The request is handled before the gate is reached, so its path is already recorded while the
    // answer is still held back.
    cloud::ApiResult answer = server.handle(m, p, std::move(b));
    if (m == "POST") std::lock_guard g(gate);  // the change's answer is late
    return answer;
  };
  // Both threads share this one mark: the change finishes it and the resync waits on it.
  const auto mark = library::ChangeMark::pending();
  std::thread change([&] { library::create_sub_account_worker(r, 1, "a", "123456", mark); });
  std::thread resync([&] { library::resync_worker(r, 1, mark, 0ms); });
  // Once the change's request has reached the server, a resync that did not wait for its answer
  // would pull within the next 100 ms.
  for (int i = 0; i < 1000 && server.paths().empty(); ++i) std::this_thread::sleep_for(10ms);
  // The pause gives a resync that does not wait the time to betray itself; without it the check
  // below could pass merely by being early.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.paths(), vector<string>{"/auth/subaccounts"}) << "no pull while the change is under way";
  // The gate must open before the joins: the change waits for the gate and the resync for the
  // change.
  gate.unlock();
  change.join();
  resync.join();
  // The pull follows the change, so the library it reads is from after the server's answer. One
  // page is enough here, hence no version reads.
  EXPECT_EQ(server.paths(), (vector<string>{"/auth/subaccounts", library::replies_page_path(1), "/categories"}));
  // The two messages come in either order: the change's notice follows its answer, as the
  // resync's count does.
  ASSERT_EQ(posted.messages.size(), 2u);
  // Counted by kind, since checking fixed positions would fail whenever the threads finished the
  // other way round.
  size_t notices = 0, reloads = 0;
  for (const PanelMsg& m : posted.messages) {
    notices += std::holds_alternative<PanelMsg::Notice>(m.body);
    reloads += std::holds_alternative<PanelMsg::Reload>(m.body);
  }
  EXPECT_EQ(notices, 1u);
  EXPECT_EQ(reloads, 1u);
}

TEST(LibraryWorkers, RefreshStartsNothingWithoutAToken) {
  FakePanelServer server;
  Posted posted;
  library::PanelSyncRoutines r = routines(server, posted);
  r.current_token = [] { return std::optional<string>(); };
  library::set_panel_sync_routines(r);
  EXPECT_FALSE(library::refresh_from_cloud());
  // Workers run on threads of their own, so a wrongly started one needs a moment before its
  // request would show.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(server.paths().empty());
  EXPECT_TRUE(posted.messages.empty());

  // An empty token is a session: the three workers run.
  server.answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", json::array()}, {"total", 0}})});
  server.answer("/categories", {FakePanelServer::ok(json::array())});
  server.answer("/auth/me", {FakePanelServer::ok({{"user", json::object()}})});
  server.answer("/auth/subaccounts", {FakePanelServer::ok(json::array())});
  r.current_token = [] { return std::optional<string>(""); };
  library::set_panel_sync_routines(r);
  EXPECT_TRUE(library::refresh_from_cloud());
  // One message from each worker: library, account and member list. Waiting for all three also
  // keeps server and posted alive until the workers have used them.
  ASSERT_TRUE(posted.wait_for(3));
  for (const PanelMsg& m : posted.messages) EXPECT_EQ(m.session, library::session_number());
  // The routines are shared by the whole process and refer to this test's local objects, so they
  // are cleared before those go away.
  library::set_panel_sync_routines({});
}

// Both counters are shared with the other tests in the process, so the values are compared with
// earlier ones and not with fixed numbers.
TEST(LibraryWorkers, TheSessionNumberMovesAndPullNumbersGrow) {
  const uint64_t before = library::session_number();
  library::move_session();
  EXPECT_NE(library::session_number(), before);
  const uint64_t a = library::next_pull_number();
  EXPECT_GT(library::next_pull_number(), a);
}

}  // namespace
