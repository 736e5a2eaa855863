// The panel's edits on the server: the bodies and paths byte for byte, the delete-all collection
// and its notice, and each worker's one message over canned answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "library/cloud_edits.h"
#include "library_fake_server.h"

namespace {

using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::FakePanelServer;
using testing_support::Posted;
using namespace std::chrono_literals;

// Compares request bodies as serialized text and paths as plain strings, so a change in key order,
// number type, trimming or sign shows up at once. No server is involved.
TEST(LibraryEdits, BodiesAndPaths) {
  struct Case {
    // Printed by SCOPED_TRACE when a check in the case fails, since the loop gives every case the
    // same line numbers.
    const char* why;
    json body;
    string written;
  };
  const Case cases[] = {
      {"a script: keys in byte order, title trimmed, content as typed",
       library::reply_body("\u3000 问候\t", " 您好！\r\n", 7),
       R"({"category_id":7,"content":" 您好！\r\n","title":"问候"})"},
      {"a personal category is private, its name trimmed", library::category_body(" 售后 \n", "group_personal"),
       R"({"name":"售后","scope":"private"})"},
      {"a work category is shared", library::category_body("售前", "group_work"),
       R"({"name":"售前","scope":"shared"})"},
      {"any other group is shared", library::category_body("x", "grp_9"), R"({"name":"x","scope":"shared"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // dump() without arguments writes object keys sorted and leaves Chinese text unescaped. It
    // writes the carriage return and newline as \r\n, which is why the raw strings above hold the
    // backslashes literally.
    EXPECT_EQ(c.body.dump(), c.written);
  }
  EXPECT_EQ(library::reply_path(42), "/replies/42");
  EXPECT_EQ(library::reply_path(-3), "/replies/-3");
  EXPECT_EQ(library::category_path(9), "/categories/9");
  // INT64_MIN has no positive counterpart in int64_t, so code that negated the id before writing
  // its digits would overflow here.
  EXPECT_EQ(library::category_path(INT64_MIN), "/categories/-9223372036854775808");
  // Whether a cloud id is present picks the verb and the path together: 42 gives a PUT to that
  // script, no id gives a POST to the bare collection.
  const library::SaveRequest edit = library::save_reply_request(42);
  EXPECT_EQ(edit.method, "PUT");
  EXPECT_EQ(edit.path, "/replies/42");
  const library::SaveRequest fresh = library::save_reply_request(std::nullopt);
  EXPECT_EQ(fresh.method, "POST");
  EXPECT_EQ(fresh.path, "/replies");
}

// A page of scripts with ids from..to-1, and the reported total (none when negative).
json page(int64_t from, int64_t to, int64_t total = -1) {
  json list = json::array();
  for (int64_t id = from; id < to; ++id) list.push_back({{"id", id}, {"title", "t"}});
  json data = {{"list", list}};
  // Zero is still written, so page(1, 1, 0) is an empty list with a total of 0, while page(1, 101)
  // has 100 scripts and no total at all. The collection is expected to treat the two as different
  // answers.
  if (total >= 0) data["total"] = total;
  return data;
}

// Half open like page, so ids(1, 251) is the 250 numbers 1 to 250, the ids that pages built over
// the same bounds hold.
vector<int64_t> ids(int64_t from, int64_t to) {
  vector<int64_t> out;
  for (int64_t id = from; id < to; ++id) out.push_back(id);
  return out;
}

TEST(LibraryEdits, DeleteAllCollectsEveryPageFirst) {
  using Answers = vector<std::pair<int64_t, cloud::ApiResult>>;  // page, answer
  struct Case {
    const char* why;
    Answers answers;
    // The largest number of pages that may be read. With a cap of 2 and a promised total of 1000,
    // page 3 has an answer ready but must not be asked for.
    int64_t cap;
    vector<int64_t> collected;
    size_t page_requests;
    // Set only when page 1 fails. A failure on page 2 leaves it empty and the ids gathered so far
    // are kept, so the caller can still delete those.
    std::optional<string> first_failed;
  };
  const auto ok = FakePanelServer::ok;
  const auto fail = FakePanelServer::fail;
  // Two good ids and three unusable entries under a total of 3. Counting all five entries would
  // end the collection after page 1; counting only ids 1 and 2 leaves it short of 3, so page 2 is
  // read and brings id 3.
  json odd = page(1, 3, 3);
  odd["list"].push_back({{"id", 2.5}});
  odd["list"].push_back({{"id", "4"}});
  odd["list"].push_back({{"title", "no id"}});
  const Case cases[] = {
      {"250 scripts: three pages",
       {{1, ok(page(1, 101, 250))}, {2, ok(page(101, 201, 250))}, {3, ok(page(201, 251, 250))}},
       library::kPullPageCap, ids(1, 251), 3, std::nullopt},
      {"no total: page 1 only", {{1, ok(page(1, 101))}, {2, ok(page(101, 120))}}, library::kPullPageCap, ids(1, 101),
       1, std::nullopt},
      {"an empty library: one request", {{1, ok(page(1, 1, 0))}}, library::kPullPageCap, {}, 1, std::nullopt},
      {"no list at all", {{1, ok(json{{"total", 5}})}}, library::kPullPageCap, {}, 1, std::nullopt},
      {"a failing page 2 keeps page 1", {{1, ok(page(1, 101, 150))}, {2, fail("请求失败")}}, library::kPullPageCap,
       ids(1, 101), 2, std::nullopt},
      {"ids that are no integers are skipped and not counted toward the total",
       {{1, ok(odd)}, {2, ok(page(3, 4, 3))}}, library::kPullPageCap, {1, 2, 3}, 2, std::nullopt},
      {"a total never reached stops at the cap with what it has",
       {{1, ok(page(1, 2, 1000))}, {2, ok(page(2, 3, 1000))}, {3, ok(page(3, 4, 1000))}}, 2, {1, 2}, 2, std::nullopt},
      {"a failed first page is the reason", {{1, fail("登录已过期，请重新登录")}}, library::kPullPageCap, {}, 1,
       "登录已过期，请重新登录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePanelServer server;
    // Answers are keyed by path, so a case can prepare more pages than the collection should read;
    // the request count below then proves that the extra ones were left alone.
    for (const auto& [n, answer] : c.answers) server.answer(library::replies_page_path(n), {answer});
    const library::ReplyIdCollection got = library::collect_reply_ids(server.request(), c.cap);
    EXPECT_EQ(got.ids, c.collected);
    EXPECT_EQ(got.first_failed, c.first_failed);
    ASSERT_EQ(server.seen.size(), c.page_requests);
    for (size_t i = 0; i < server.seen.size(); ++i) {
      EXPECT_EQ(server.seen[i].method, "GET");
      // Pages are numbered from 1 and asked for in order without gaps or repeats, so the request
      // at index 0 is page 1.
      EXPECT_EQ(server.seen[i].path, library::replies_page_path(static_cast<int64_t>(i) + 1));
      EXPECT_FALSE(server.seen[i].body);
    }
  }
}

// Whether the message is a notice or a failure, and its text.
std::pair<string, string> kind_and_text(const PanelMsg& m) {
  if (const auto* n = std::get_if<PanelMsg::Notice>(&m.body)) return {"Notice", n->text};
  if (const auto* f = std::get_if<PanelMsg::Failed>(&m.body)) return {"Failed", f->text};
  // Both ids go into one string, as in "local_1=314", so a single comparison shows which panel
  // script received which server id.
  if (const auto* s = std::get_if<PanelMsg::Saved>(&m.body)) return {"Saved", s->local_id + "=" + std::to_string(s->cloud_id)};
  return {"other", ""};
}

// Fills in just the two routines the directly called workers need here. The lambda keeps a
// reference to posted, so the vector must outlive the result, and it takes no lock because these
// tests call the worker on their own thread.
library::PanelSyncRoutines into(FakePanelServer& server, vector<PanelMsg>& posted) {
  library::PanelSyncRoutines r;
  r.request = server.request();
  r.post = [&posted](PanelMsg m) { posted.push_back(std::move(m)); };
  return r;
}

TEST(LibraryEdits, DeleteAllDeletesOneByOneAndCountsWhatWent) {
  struct Case {
    const char* why;
    std::function<void(FakePanelServer&)> serve;
    // Counts attempts, not successes: with one refusal among three scripts there are still 3
    // DELETE requests, while the message says 2 went and 1 failed.
    size_t deletions;
    std::pair<string, string> message;
  };
  const auto ok = FakePanelServer::ok;
  const Case cases[] = {
      {"every deletion succeeds",
       [&](FakePanelServer& s) {
         s.answer(library::replies_page_path(1), {ok(page(1, 4, 3))});
         for (int id = 1; id <= 3; ++id) s.answer(library::reply_path(id), {ok(nullptr)});
       },
       3, {"Notice", "已删除 3 条"}},
      {"a refused deletion is counted apart",
       [&](FakePanelServer& s) {
         s.answer(library::replies_page_path(1), {ok(page(1, 4, 3))});
         s.answer(library::reply_path(1), {ok(nullptr)});
         s.answer(library::reply_path(2), {FakePanelServer::fail("无权限")});
         s.answer(library::reply_path(3), {ok(nullptr)});
       },
       3, {"Notice", "已删除 2 条，失败 1 条"}},
      {"an empty library", [&](FakePanelServer& s) { s.answer(library::replies_page_path(1), {ok(page(1, 1, 0))}); },
       0, {"Notice", "已删除 0 条"}},
      {"no session: the reason, no count",
       [&](FakePanelServer& s) { s.answer(library::replies_page_path(1), {FakePanelServer::fail("未登录，请先登录")}); },
       0, {"Failed", "未登录，请先登录"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePanelServer server;
    c.serve(server);
    vector<PanelMsg> posted;
    // The 8 is the session number handed to the worker. It has to come back on the message
    // unchanged, which is checked below.
    library::delete_all_replies_worker(into(server, posted), 8);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].session, 8u);
    EXPECT_EQ(kind_and_text(posted[0]), c.message);
    size_t deletions = 0;
    // Turns true at the first DELETE, after which any other request fails the test. The ids must
    // all be gathered beforehand, because deleting scripts moves later ones onto earlier page
    // numbers and a page read afterwards would miss some.
    bool deleting = false;
    for (const auto& seen : server.seen) {
      if (seen.method == "DELETE") {
        ++deletions;
        deleting = true;
        EXPECT_FALSE(seen.body);
      } else {
        EXPECT_FALSE(deleting) << "a page was read after the first deletion";
      }
    }
    EXPECT_EQ(deletions, c.deletions);
  }
}

TEST(LibraryEdits, OneRequestWorkers) {
  using Worker = std::function<void(const library::PanelSyncRoutines&, const library::ChangeMark&)>;
  struct Case {
    const char* why;
    Worker worker;
    string method, path;
    // Empty means the request carries no body at all, which is not the same as a body holding JSON
    // null.
    std::optional<string> body;
    json answer_data;
    string confirmation;  // the message on success, as kind_and_text gives it
  };
  // The saves built from this in the table leave out the earlier save's future and the outcome
  // promise, so the worker must also run when neither is supplied.
  const json script = library::reply_body("t", "c", 7);
  const Case cases[] = {
      {"create a category",
       [](auto& r, auto& m) { library::create_category_worker(r, 5, library::category_body("售后", "group_personal"), m); },
       "POST", "/categories", R"({"name":"售后","scope":"private"})", nullptr, "Notice 分类已创建"},
      {"delete a category", [](auto& r, auto& m) { library::delete_category_worker(r, 5, 9, m); }, "DELETE",
       "/categories/9", std::nullopt, nullptr, "Notice 分类已删除"},
      {"delete a script", [](auto& r, auto& m) { library::delete_reply_worker(r, 5, 12, m); }, "DELETE",
       "/replies/12", std::nullopt, nullptr, "Notice 已删除"},
      {"an edited script is a PUT, whatever the answer holds",
       [script](auto& r, auto& m) { library::save_reply_worker(r, 5, {"srv_42", 42, script}, m); }, "PUT",
       "/replies/42", script.dump(), json{{"id", 99}}, "Notice 已保存"},
      {"a new script is a POST whose new id travels back",
       [script](auto& r, auto& m) { library::save_reply_worker(r, 5, {"local_1", std::nullopt, script}, m); },
       "POST", "/replies", script.dump(), json{{"id", 314}, {"title", "t"}}, "Saved local_1=314"},
      {"a POST answered without an integer id: the plain confirmation",
       [script](auto& r, auto& m) { library::save_reply_worker(r, 5, {"local_1", std::nullopt, script}, m); },
       "POST", "/replies", script.dump(), json{{"id", "314"}}, "Notice 已保存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each worker runs twice, once accepted and once refused. The request must be identical both
    // times; only the message changes, and on a refusal it is a Failed with the server's own text.
    for (const bool refused : {false, true}) {
      FakePanelServer server;
      server.answer(c.path, {refused ? FakePanelServer::fail("分类不存在") : FakePanelServer::ok(c.answer_data)});
      vector<PanelMsg> posted;
      // Starts unfinished, and the worker has to finish it on the refused path as well, or whoever
      // waits on the mark would be stuck.
      const library::ChangeMark mark = library::ChangeMark::pending();
      c.worker(into(server, posted), mark);
      mark.wait();  // finished, or this would hang
      ASSERT_EQ(server.seen.size(), 1u);
      EXPECT_EQ(server.seen[0].method, c.method);
      EXPECT_EQ(server.seen[0].path, c.path);
      EXPECT_EQ(server.seen[0].body ? std::optional<string>(server.seen[0].body->dump()) : std::nullopt, c.body);
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].session, 5u);
      const auto [kind, text] = kind_and_text(posted[0]);
      EXPECT_EQ(kind + " " + text, refused ? string("Failed 分类不存在") : c.confirmation);
    }
  }
}

// A second save of a new script, started before the first one's answer reached the panel's
// copy, must not create the script again.
TEST(LibraryEdits, ASaveChainedToAnEarlierCreationOfTheSameScript) {
  using Id = std::optional<int64_t>;
  struct Case {
    const char* why;
    std::function<void(std::promise<Id>&)> earlier;  // how the earlier save ended
    string method, path;
    string message;  // as kind_and_text gives it
    Id passed_on;    // the id the next save gets
  };
  // In the last case the promise is swapped into a temporary that dies at once. Its future then
  // becomes ready with a broken_promise exception instead of a value, and the worker must take
  // that as "nothing was created" rather than let it escape.
  const Case cases[] = {
      {"the earlier save created it: a PUT to its id", [](auto& p) { p.set_value(314); }, "PUT", "/replies/314",
       "Notice 已保存", 314},
      {"the earlier save failed: this one creates it", [](auto& p) { p.set_value(std::nullopt); }, "POST",
       "/replies", "Saved local_1=99", 99},
      {"the earlier save ended without a word: this one creates it", [](auto& p) { std::promise<Id>().swap(p); },
       "POST", "/replies", "Saved local_1=99", 99},
  };
  const json script = library::reply_body("t", "c", 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePanelServer server;
    // The answer holds 99 in every case. For the PUT the id passed on must still be 314, so it
    // comes from the earlier save and not from the answer to the edit.
    server.answer(c.path, {FakePanelServer::ok({{"id", 99}})});
    vector<PanelMsg> posted;
    std::promise<Id> earlier;
    // The future is taken before c.earlier runs, because the swap in the last case would leave the
    // promise with a different shared state. The outcome promise is shared so that the test can
    // read it after the worker is done.
    library::ReplySave save{"local_1", std::nullopt, script, earlier.get_future().share(),
                            std::make_shared<std::promise<Id>>()};
    // The earlier save has to end before the worker is called: the worker waits for it on this
    // same thread, so the reverse order would deadlock.
    c.earlier(earlier);
    const library::ChangeMark mark = library::ChangeMark::pending();
    library::save_reply_worker(into(server, posted), 5, save, mark);
    mark.wait();
    ASSERT_EQ(server.seen.size(), 1u);
    EXPECT_EQ(server.seen[0].method + " " + server.seen[0].path, c.method + " " + c.path);
    ASSERT_EQ(posted.size(), 1u);
    const auto [kind, text] = kind_and_text(posted[0]);
    EXPECT_EQ(kind + " " + text, c.message);
    // The next save in the chain would read its id here. A worker that never set the outcome would
    // make get() block.
    EXPECT_EQ(save.outcome->get_future().get(), c.passed_on);
  }
}

// The panel's routines over a fake server whose answer to a creation (any POST) waits until
// `open`; the pulls behind the changes find an empty library.
struct LateCreation {
  // The server, the message store and the gate are held by shared_ptr because the installed
  // routines take copies of the pointers. A worker thread still using the routines keeps them
  // alive even after this object is gone.
  std::shared_ptr<FakePanelServer> server = std::make_shared<FakePanelServer>();
  std::shared_ptr<Posted> posted = std::make_shared<Posted>();
  std::shared_ptr<std::mutex> gate = std::make_shared<std::mutex>();
  // Lets open be called by both the test and the destructor; unlocking a mutex that is not held is
  // undefined behaviour.
  bool opened = false;

  explicit LateCreation(cloud::ApiResult created) {
    server->answer("/replies", {std::move(created)});
    // One answer under this path serves the PUT of a second save as well as the DELETE of a
    // deletion, since 314 is the id these tests let the creation return.
    server->answer("/replies/314", {FakePanelServer::ok(nullptr)});
    server->answer(library::replies_page_path(1), {FakePanelServer::ok({{"list", json::array()}, {"total", 0}})});
    server->answer("/categories", {FakePanelServer::ok(json::array())});
    // Locked before the routines are installed, so no creation can slip through early. The thread
    // that builds this object owns the lock and must also be the one that calls open.
    gate->lock();
    library::PanelSyncRoutines r;
    r.request = [server = server, gate = gate](std::string_view m, std::string_view p, std::optional<json> b) {
      // The server handles and records the request before the wait begins, so changes() can
      // already show a POST whose answer is still held back.
      cloud::ApiResult answer = server->handle(m, p, std::move(b));
      // The guard is released at the end of this statement. The mutex only serves as a barrier: a
      // POST blocks while the gate is closed, and later ones pass straight through.
      if (m == "POST") std::lock_guard g(*gate);
      return answer;
    };
    r.post = [posted = posted](PanelMsg m) { posted->sink()(std::move(m)); };
    r.current_token = [] { return std::optional<string>(""); };
    // The routines are shared by the whole library rather than owned by this object, so two of
    // these must not be in use at once.
    library::set_panel_sync_routines(r);
  }
  ~LateCreation() {
    // Opening comes first, so that a test which stopped at a failed ASSERT leaves no worker
    // blocked on the gate. The empty routines then cut later tests off from this server.
    open();
    library::set_panel_sync_routines({});
  }
  void open() {
    // exchange returns the old value: the first call gets false and unlocks, a second gets true
    // and does nothing.
    if (!std::exchange(opened, true)) gate->unlock();
  }
  // The requests that are no pulls, in order.
  vector<string> changes() const {
    vector<string> out;
    // Worker threads may still be adding requests while the test reads the list.
    std::lock_guard g(server->lock);
    for (const auto& seen : server->seen)
      if (seen.method != "GET") out.push_back(seen.method + " " + seen.path);
    return out;
  }
  // The messages but the resyncs' libraries, sorted, as kind_and_text gives them.
  vector<string> answers() const {
    vector<string> out;
    std::lock_guard g(posted->lock);
    for (const PanelMsg& m : posted->messages)
      if (!std::holds_alternative<PanelMsg::Reload>(m.body)) {
        const auto [kind, text] = kind_and_text(m);
        out.push_back(kind + " " + text);
      }
    // The save and the deletion report separately, so the order in which their messages arrive is
    // left out of the check. Expected lists must therefore be written in sorted order, with Failed
    // before Notice before Saved.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(LibraryEdits, TwoQuickSavesOfANewScriptCreateItOnce) {
  LateCreation server(FakePanelServer::ok({{"id", 314}}));
  // Neither call may wait for the answer, as this thread holds the gate. Both pass no cloud id, so
  // only the shared local id ties the second save to the first.
  library::save_reply_on_server("local_77", std::nullopt, "问候", "您好", 7);
  library::save_reply_on_server("local_77", std::nullopt, "问候", "您好！", 7);
  // Once the first save has reached the server, a second that did not wait would follow soon.
  for (int i = 0; i < 1000 && server.changes().empty(); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.changes(), vector<string>{"POST /replies"}) << "the second save waits for the first one's answer";
  server.open();
  ASSERT_TRUE(server.posted->wait_for(4)) << "two confirmations and the two resyncs";
  // The second save learned 314 from the first one's answer and became an edit, although it was
  // started without a cloud id.
  EXPECT_EQ(server.changes(), (vector<string>{"POST /replies", "PUT /replies/314"}));
}

// A new script deleted before its creation's answer reached the panel's copy: the deletion
// follows the creation instead of leaving the script on the server.
TEST(LibraryEdits, ADeletionOfANewScriptFollowsItsCreation) {
  struct Case {
    const char* why;
    // Differs in every case because the library remembers a creation's outcome by local id beyond
    // the life of one LateCreation; a reused id would pick up the previous case's result.
    string local_id;
    cloud::ApiResult created;
    vector<string> changes;
    vector<string> answers;
    bool deleted_again;  // a second deletion, once every answer is in, still reaches the server
  };
  const Case cases[] = {
      {"created: the deletion goes to the id it got", "local_81", FakePanelServer::ok({{"id", 314}}),
       {"POST /replies", "DELETE /replies/314"}, {"Notice 已删除", "Saved local_81=314"}, true},
      {"the creation refused: nothing is sent and it says so", "local_82", FakePanelServer::fail("标题过长"),
       {"POST /replies"}, {"Failed 标题过长", "Notice 已删除（仅本地，未上传过）"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LateCreation server(c.created);
    library::save_reply_on_server(c.local_id, std::nullopt, "问候", "您好", 7);
    // True only says that a deletion is pending. It is also returned when the creation is refused
    // later, in which case no DELETE is sent and the message says the script was local only.
    EXPECT_TRUE(library::delete_reply_on_server(c.local_id, std::nullopt)) << "the deletion is on its way";
    // Once the creation has reached the server, a deletion that did not wait for its answer
    // would follow within the next 100 ms.
    for (int i = 0; i < 1000 && server.changes().empty(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.changes(), vector<string>{"POST /replies"}) << "the deletion waits for the creation's answer";
    server.open();
    ASSERT_TRUE(server.posted->wait_for(4)) << "the two answers and the two resyncs";
    EXPECT_EQ(server.changes(), c.changes);
    EXPECT_EQ(server.answers(), c.answers);

    // Every answer in, the Saved not applied: the creation's outcome decides at once.
    EXPECT_EQ(library::delete_reply_on_server(c.local_id, std::nullopt), c.deleted_again);
    // A repeated deletion adds its own answer and one more resync to the four messages, hence 6.
    // Otherwise the count stays at 4 and the wait is already met.
    ASSERT_TRUE(server.posted->wait_for(c.deleted_again ? 6 : 4));
    EXPECT_EQ(server.changes().size(), c.changes.size() + (c.deleted_again ? 1 : 0));
  }
  // A script never saved in this session has nothing to follow.
  LateCreation server(FakePanelServer::ok({{"id", 314}}));
  EXPECT_FALSE(library::delete_reply_on_server("local_83", std::nullopt));
  EXPECT_TRUE(server.changes().empty());
}

}  // namespace
