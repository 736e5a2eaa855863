// The panel's edits, clear-all and log-out against the local cloud: the requests as the server
// logs them, a new script's server id coming back, a new category pulled back only after its
// creation, the delete-all's count, and what a log-out leaves of the session and the library files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "library/cloud_edits.h"
#include "wine/library/cloud_panel_fixture.h"
#include "wine/session_app.h"

namespace {

using namespace std::chrono_literals;
using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;

// Each test starts logged in, with one shared category on the server and an empty request log, so
// the counts below cover only its own requests.
struct LibraryEditsCloud : testing_support::CloudPanelTest {
  int64_t category = 0;

  void SetUp() override {
    start("13900000601", "library-edits-");
    // A fatal failure inside start ends only start, so SetUp has to look for it before it uses the
    // session.
    if (HasFatalFailure()) return;
    category = api("POST", "/categories", {{"name", "售前"}, {"scope", "shared"}}).value("id", int64_t{0});
    clear_log();
  }
  void add_replies(int count) { add_replies_to(category, count); }
  // Gives -1 when the answer has no total, so a broken answer never passes for an empty server.
  // The call is itself a GET on /replies; tests that count requests read the log first.
  int64_t server_total() { return api("GET", "/replies?page=1&page_size=100").value("total", int64_t{-1}); }
  size_t count(const json& log, const string& method) {
    size_t n = 0;
    for (const json& e : log) n += e.value("method", "") == method;
    return n;
  }
  library::PanelSyncRoutines routines() { return library::panel_sync_routines(); }

  // The one message in the inbox, as "Kind text".
  string one_message() {
    // Applies the message to the panel and returns the toast it left. The bracketed texts match no
    // expected toast, so a missing message or toast shows up in the comparison.
    if (!panel.drain(1)) return "(nothing)";
    return panel.toast.value_or("(no toast)");
  }
};

// Header names are matched whatever their case. Only the logged key is lowered, so name must be
// given in lower case.
bool has_header(const json& entry, string name) {
  const json headers = entry.value("headers", json::object());
  for (const auto& [key, value] : headers.items()) {
    string lower = key;
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == name) return true;
  }
  return false;
}

TEST_F(LibraryEditsCloud, CreateThenEditIsOnePostThenAPutToTheReturnedId) {
  // A script made on the panel: it has a local id but no server id yet, which is what makes the
  // first save a POST.
  panel.model.templates = {{"local_1", std::nullopt, "问候", "您好", "cat_" + std::to_string(category), false}};
  const library::ChangeMark done;
  library::save_reply_worker(routines(), library::session_number(),
                             {"local_1", std::nullopt, library::reply_body(" 问候 ", "您好 \n", category)}, done);
  EXPECT_EQ(one_message(), "已保存");
  // Fatal, since the next line dereferences the id.
  ASSERT_TRUE(panel.model.templates[0]._cloudId) << "the new id reached the panel's copy";
  const int64_t id = *panel.model.templates[0]._cloudId;
  // The id has to be in the file as well: a script loaded without it would be posted a second time
  // at its next edit.
  EXPECT_NE(panel.file_text().find("\"_cloudId\":" + std::to_string(id)), string::npos);

  // Same local id, now with the server's id, so the worker must edit that script and not create
  // another.
  library::save_reply_worker(routines(), library::session_number(),
                             {"local_1", panel.model.templates[0]._cloudId, library::reply_body("问候", "改过", category)},
                             done);
  EXPECT_EQ(one_message(), "已保存");
  const json log = logged("/replies*");
  // Exactly two entries, so the workers called here directly start no pull of their own. The
  // pattern takes in both /replies and /replies/<id>.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].value("method", ""), "POST");
  EXPECT_TRUE(log[0].value("path", "").ends_with("/replies"));
  // Compared as raw text: the title is trimmed while the content keeps its trailing space and line
  // break. The \n in the raw string is the JSON escape, not a real line break.
  EXPECT_EQ(log[0].value("body", ""), R"({"category_id":)" + std::to_string(category) +
                                          R"(,"content":"您好 \n","title":"问候"})");
  EXPECT_EQ(log[1].value("method", ""), "PUT");
  EXPECT_TRUE(log[1].value("path", "").ends_with("/replies/" + std::to_string(id))) << log[1].dump();
  EXPECT_EQ(server_total(), 1) << "one script on the server, not two";

  // Deleting the script just made reaches the server.
  library::delete_reply_worker(routines(), library::session_number(), id, done);
  EXPECT_EQ(one_message(), "已删除");
  EXPECT_EQ(server_total(), 0);
}

TEST_F(LibraryEditsCloud, CategoriesOnTheWire) {
  const library::ChangeMark done;
  // The name is trimmed, and the group becomes a scope on the wire: group_personal is sent as
  // private.
  library::create_category_worker(routines(), library::session_number(),
                                  library::category_body(" 售后 ", "group_personal"), done);
  EXPECT_EQ(one_message(), "分类已创建");
  library::delete_category_worker(routines(), library::session_number(), category, done);
  EXPECT_EQ(one_message(), "分类已删除");
  // An id the server does not know, so the third request is refused but still logged.
  library::delete_category_worker(routines(), library::session_number(), 987654, done);
  EXPECT_NE(one_message(), "分类已删除") << "a refusal is the server's text";

  const json log = logged("/categories*");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].value("method", ""), "POST");
  EXPECT_EQ(log[0].value("body", ""), R"({"name":"售后","scope":"private"})");
  EXPECT_EQ(log[1].value("method", ""), "DELETE");
  EXPECT_TRUE(log[1].value("path", "").ends_with("/categories/" + std::to_string(category)));
  // The default "x" keeps an entry without a body field from passing for one with an empty body.
  EXPECT_EQ(log[1].value("body", "x"), "");
  // A deletion has no body, so it must not announce a content type either.
  EXPECT_FALSE(has_header(log[1], "content-type")) << log[1].dump();
  const json left = api("GET", "/categories");
  // The shared category from SetUp is gone and only the private one created above is left.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].value("scope", ""), "private");
}

// The panel adds no category of its own: the new one reaches it only through the pull behind
// the creation, which must not start before the server has it.
TEST_F(LibraryEditsCloud, ACategoryCreationIsPulledBackOnlyOnceItsRequestHasFinished) {
  expect_pulled_back_after("/categories", R"({"name":"售后","scope":"private"})", "分类已创建",
                           [] { library::create_category_on_server(" 售后 ", "group_personal"); });
  // The helper's fatal failures end only the helper; without this check the lists would be
  // compared after a failed wait.
  if (HasFatalFailure()) return;
  vector<string> names;
  for (const library::SubCategory& c : panel.model.sub_cats) names.push_back(c.name + " " + c.parentId);
  // The scopes turn back into groups on the way in: shared becomes group_work and private becomes
  // group_personal.
  EXPECT_EQ(names, (vector<string>{"售前 group_work", "售后 group_personal"}));
  EXPECT_NE(panel.file_text().find("售后"), string::npos);
}

TEST_F(LibraryEditsCloud, ClearDeletesEveryScriptAndCountsWhatWent) {
  // The server holds 250 scripts and the panel only three, so the two counts cannot be confused:
  // the question speaks of the panel's 3, the final toast of the server's 250.
  add_replies(250);
  library::set_panel_model(panel.model,
                           {{"srv_1", 1, "a", "x", "cat_1", false}, {"srv_2", 2, "b", "x", "cat_1", true},
                            {"local_3", std::nullopt, "c", "x", "cat_2", false}},
                           {{"cat_1", "group_work", "售前", 1}, {"cat_2", "group_personal", "私", 2}},
                           library::default_nav_groups());
  // A search is active while clearing. The question must still say 3, since the whole list goes
  // and not just what the search shows.
  panel.model.search_text = "a";
  library::refilter_templates(panel.model);
  // Puts the three scripts in the file, so that the file found empty later was emptied by the
  // clearing.
  panel.save();
  vector<string> asked;
  library::ClearRoutines r;
  r.confirm = [&](const string& q) {
    asked.push_back(q);
    return true;
  };
  r.toast = [&](const string& t) { panel.toast = t; };
  r.save = [&] { panel.save(); };
  // The real routine: it reports its count through the inbox later, after clear_all_scripts has
  // returned.
  r.delete_on_server = library::delete_all_replies_on_server;
  library::LibraryResetTarget t = panel.target();
  library::clear_all_scripts(t, r);

  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].starts_with("确定清空全部 3 条话术？\n\n")) << asked[0];
  // Checked before anything is drained: the panel's list and file are emptied without waiting for
  // the server.
  EXPECT_TRUE(panel.model.templates.empty()) << "at once";
  EXPECT_EQ(panel.toast, "正在清空…");
  const library::PanelData in_file = library::load_panel_data(panel.file_text());
  EXPECT_TRUE(in_file.templates.empty());
  // Only the scripts go; both categories stay in the file.
  EXPECT_EQ(in_file.sub_cats.size(), 2u);
  // The file must hold an empty list, not lack the key, which the parsed data above would not tell
  // apart.
  EXPECT_NE(panel.file_text().find("\"templates\":[]"), string::npos);

  EXPECT_EQ(one_message(), "已删除 250 条");
  const json log = logged("/replies*");
  // Three page requests list the 250 scripts, and each script then costs one DELETE of its own.
  EXPECT_EQ(count(log, "GET"), 3u);
  EXPECT_EQ(count(log, "DELETE"), 250u);
  EXPECT_EQ(server_total(), 0);

  // Again, with one deletion refused.
  add_replies(250);
  clear_log();
  // With times at 1 a single deletion is refused. The worker has to go on after it: 249 deleted, 1
  // failed, and one script left on the server.
  cloud.fault({{"path", "/replies*"}, {"method", "DELETE"}, {"status", 403},
               {"json", {{"code", 40300}, {"message", "无权限"}}}, {"times", 1}});
  library::delete_all_replies_worker(routines(), library::session_number());
  EXPECT_EQ(one_message(), "已删除 249 条，失败 1 条");
  EXPECT_EQ(server_total(), 1);
}

TEST_F(LibraryEditsCloud, ClearWithoutASessionSaysSoAndCountsNothing) {
  add_replies(2);
  clear_log();
  // Takes the session away after the scripts were made, so the worker meets a full server with no
  // token.
  token.reset();
  library::delete_all_replies_worker(routines(), library::session_number());
  ASSERT_TRUE(panel.drain(1));
  EXPECT_EQ(panel.toast, "未登录，请先登录");
  // Leaves time for a second message to arrive; an immediate look at the inbox could miss it.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(panel.waiting(), 0u) << "one message only";
  EXPECT_EQ(logged("/replies*"), json::array());
}

TEST_F(LibraryEditsCloud, ClearAnsweredNoTouchesNothing) {
  add_replies(2);
  clear_log();
  library::set_panel_model(panel.model, {{"srv_1", 1, "a", "x", "", false}}, {}, library::default_nav_groups());
  panel.save();
  const string before = panel.file_text();
  library::ClearRoutines r;
  r.confirm = [](const string&) { return false; };
  r.save = [&] { panel.save(); };
  // The real deletion is wired in, so if the answer were ignored, requests would show in the log.
  r.delete_on_server = library::delete_all_replies_on_server;
  library::LibraryResetTarget t = panel.target();
  library::clear_all_scripts(t, r);
  // The server side of a clearing runs on behind the call, so its absence can only be seen after a
  // pause.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(panel.model.templates.size(), 1u);
  EXPECT_EQ(panel.file_text(), before);
  EXPECT_EQ(logged("/replies*"), json::array());
  EXPECT_EQ(panel.waiting(), 0u);
}

// A logged-in program with its session file, its data file and every sibling of it.
struct LoggedIn {
  testing_support::SessionApp s;
  vector<std::filesystem::path> files;

  explicit LoggedIn(const string& token, bool write_files = true) {
    s.auth().set_token(token);
    s.auth().set_user(R"({"id":1})");
    // Besides the session and data files, the list names the .bak, the .tmp and the panel's own
    // temporary file, because a copy left beside the data would still hold the library.
    files = {s.auth_file(), s.data_file(), s.file("velmarinth-data.json.bak"), s.file("velmarinth-data.json.tmp"),
             library::panel_temp_path(s.data_file())};
    // The content does not matter: the tests only ask whether the files exist.
    if (write_files)
      for (const auto& f : files) testing_support::write_file(f, "{}");
  }
};

struct Calls {
  vector<string> seen;
  // Ends the session for real but only records the three UI steps, in the order they are called.
  // The lambdas keep a pointer to this object, so it must outlive the log-out; answer is the
  // user's reply to the question.
  library::LogoutRoutines routines(shell::App& app, bool answer) {
    library::LogoutRoutines r;
    r.confirm = [answer](const string&) { return answer; };
    r.app = &app;
    r.end_session = library::end_panel_session;
    r.hide_inline_edits = [this] { seen.push_back("hide inline edits"); };
    r.hide_panel = [this] { seen.push_back("hide panel"); };
    r.enter_logged_out_ui = [this](shell::App&) { seen.push_back("logged-out ui"); };
    return r;
  }
};

TEST_F(LibraryEditsCloud, LogoutLeavesNoSessionAndNoLibraryBehind) {
  // The second round shows that files which are not there do not stop the rest of the log-out.
  for (const bool files_there : {true, false}) {
    SCOPED_TRACE(files_there ? "every file present" : "the files already missing");
    LoggedIn p(*token, files_there);
    panel.model.templates = {{"srv_1", 1, "a", "x", "", false}};
    Calls calls;
    library::LibraryResetTarget t = panel.target();
    library::logout_from_panel(t, calls.routines(p.s.app(), true));
    for (const auto& f : p.files) EXPECT_FALSE(std::filesystem::exists(f)) << f.string();
    EXPECT_FALSE(p.s.auth().token());
    EXPECT_FALSE(p.s.auth().user());
    EXPECT_TRUE(panel.model.templates.empty());
    EXPECT_FALSE(panel.account);
    EXPECT_FALSE(panel.manage_open);
    // Compared as a sequence: inline edits are hidden before the panel, and the logged-out UI
    // comes last.
    EXPECT_EQ(calls.seen, (vector<string>{"hide inline edits", "hide panel", "logged-out ui"}));
  }
}

TEST_F(LibraryEditsCloud, LogoutAnsweredNoTouchesNothing) {
  LoggedIn p(*token);
  panel.model.templates = {{"srv_1", 1, "a", "x", "", false}};
  Calls calls;
  library::LibraryResetTarget t = panel.target();
  // With the question answered no, not one file, token, script or UI step may change.
  library::logout_from_panel(t, calls.routines(p.s.app(), false));
  for (const auto& f : p.files) EXPECT_TRUE(std::filesystem::exists(f)) << f.string();
  EXPECT_EQ(p.s.auth().token(), token);
  EXPECT_EQ(panel.model.templates.size(), 1u);
  EXPECT_TRUE(panel.logged_in);
  EXPECT_TRUE(calls.seen.empty());
}

TEST_F(LibraryEditsCloud, APullDelayedAcrossALogoutLeavesTheFileDeleted) {
  add_replies(3);
  LoggedIn p(*token);
  // The panel saves into the very file the log-out deletes, so a late pull that was applied would
  // bring the file back.
  panel.data_file = p.s.data_file();
  session::AuthState* auth = &p.s.auth();
  // The token is read from the session at each request, so the log-out also takes it from requests
  // made afterwards.
  use_token([auth] { return auth->token(); });
  // Holds the pull's first categories request, which keeps the pull unfinished for the whole
  // log-out.
  const long long held = cloud.hold({{"path", "/categories"}, {"times", 1}});
  ASSERT_TRUE(library::refresh_from_cloud());
  // Kept for later rather than asserted here, so that the held request is released whichever way
  // it went.
  const bool in_flight = cloud.wait_held(held);
  Calls calls;
  library::LibraryResetTarget t = panel.target();
  library::logout_from_panel(t, calls.routines(p.s.app(), true));
  cloud.release(held);
  ASSERT_TRUE(in_flight) << "the pull's categories never reached the server";
  // The late answers still arrive as messages; the test is that applying them fills no list and
  // writes no file.
  ASSERT_TRUE(panel.drain(3)) << "the library, the account and the members arrive late";
  EXPECT_TRUE(panel.model.templates.empty());
  EXPECT_FALSE(panel.account);
  EXPECT_TRUE(panel.sub_accounts.empty());
  EXPECT_FALSE(std::filesystem::exists(p.s.data_file()));
}

}  // namespace
