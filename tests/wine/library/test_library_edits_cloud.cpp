// The panel's edits, clear-all and log-out against the local cloud: the requests as the server
// logs them, a new script's server id coming back, the delete-all's count, and what a log-out
// leaves of the session and the library files.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/file.h"
#include "library/clear_and_logout.h"
#include "library/cloud_edits.h"
#include "library/panel_client.h"
#include "library/panel_data_file.h"
#include "library/panel_document.h"
#include "wine/cloud/cloud_client.h"
#include "wine/session_app.h"

namespace {

using namespace std::chrono_literals;
using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::Cloud;

// The panel's side: its state, an inbox the workers post to, and its data file.
struct Panel {
  std::mutex lock;
  std::condition_variable changed;
  vector<PanelMsg> inbox;

  library::PanelModel model;
  bool logged_in = true;
  std::optional<library::AccountInfo> account = library::AccountInfo{"138", "甲", "owner", true};
  vector<library::SubAccount> sub_accounts{{5, "1002", "小王", "active"}};
  bool manage_open = true;
  bool ai_busy = false;
  string ai_message;
  vector<library::AiResultItem> ai_results;
  std::optional<string> toast;
  std::chrono::steady_clock::time_point toast_since{};
  uint64_t last_pull = 0;
  std::filesystem::path data_file;

  void post(PanelMsg m) {
    std::lock_guard g(lock);
    inbox.push_back(std::move(m));
    changed.notify_all();
  }
  // Waits for `n` messages, then applies and removes them, writing the file when one asks.
  bool drain(size_t n, std::chrono::milliseconds limit = 60s) {
    vector<PanelMsg> taken;
    {
      std::unique_lock g(lock);
      if (!changed.wait_for(g, limit, [&] { return inbox.size() >= n; })) return false;
      taken.swap(inbox);
    }
    for (PanelMsg& m : taken) {
      library::InboxTarget t{model, logged_in, account, sub_accounts, ai_busy, ai_message, ai_results,
                             toast, toast_since, last_pull};
      if (library::apply_panel_msg(t, std::move(m), library::session_number(), std::chrono::steady_clock::now()))
        save();
    }
    return true;
  }
  size_t waiting() {
    std::lock_guard g(lock);
    return inbox.size();
  }
  void save() { library::write_panel_data_file(data_file, library::panel_document_text(model.sub_cats, model.templates)); }
  library::LibraryResetTarget target() { return {model, logged_in, account, sub_accounts, manage_open}; }
  string file_text() const { return vel::read_whole_file(data_file).bytes.value_or("(none)"); }
};

struct LibraryEditsCloud : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  std::optional<string> token;
  Panel panel;
  int64_t category = 0;

  void SetUp() override {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    token = cloud.login("13900000601").token;
    ASSERT_FALSE(token->empty());
    use_token([this] { return token; });
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    panel.data_file = std::filesystem::path(temp) / ("library-edits-" + std::to_string(GetCurrentProcessId()) + ".json");
    category = api("POST", "/categories", {{"name", "售前"}, {"scope", "shared"}}).value("id", int64_t{0});
    clear_log();
  }
  void TearDown() override {
    library::set_panel_sync_routines({});
    library::set_panel_client_routines({});
    std::error_code ec;
    std::filesystem::remove(panel.data_file, ec);
  }

  void use_token(std::function<std::optional<string>()> current) {
    library::PanelClientRoutines client;
    client.current_token = std::move(current);
    library::set_panel_client_routines(client);
    library::PanelSyncRoutines sync;
    sync.request = [](std::string_view m, std::string_view p, std::optional<json> b) {
      return library::panel_api_request(m, p, std::move(b));
    };
    sync.post = [this](PanelMsg m) { panel.post(std::move(m)); };
    sync.current_token = library::current_token;
    library::set_panel_sync_routines(sync);
  }

  json api(const string& method, const string& path, const json& body = nullptr) {
    auto c = cloud.client();
    httplib::Headers h = {{"Authorization", "Bearer " + *token}};
    httplib::Result r = method == "GET" ? c.Get("/api" + path, h) : c.Post("/api" + path, h, body.dump(), "application/json");
    if (!r) return nullptr;
    auto doc = json::parse(r->body, nullptr, false);
    EXPECT_EQ(doc.value("code", -1), 0) << r->body;
    return doc.value("data", json(nullptr));
  }
  void add_replies(int count) {
    json items = json::array();
    for (int i = 0; i < count; ++i) items.push_back({{"title", "话术" + std::to_string(i)}, {"content", "内容"}, {"category_id", category}});
    api("POST", "/replies/importBulk", {{"items", items}});
  }
  int64_t server_total() { return api("GET", "/replies?page=1&page_size=100").value("total", int64_t{-1}); }
  json logged(const string& path, const string& method = "") {
    return cloud.call("GET", "/__test/requests?path=" + path + (method.empty() ? "" : "&method=" + method));
  }
  void clear_log() { cloud.call("DELETE", "/__test/requests"); }
  size_t count(const json& log, const string& method) {
    size_t n = 0;
    for (const json& e : log) n += e.value("method", "") == method;
    return n;
  }
  library::PanelSyncRoutines routines() { return library::panel_sync_routines(); }

  // The one message in the inbox, as "Kind text".
  string one_message() {
    if (!panel.drain(1)) return "(nothing)";
    return panel.toast.value_or("(no toast)");
  }
};

bool has_header(const json& entry, string name) {
  const json headers = entry.value("headers", json::object());
  for (const auto& [key, value] : headers.items()) {
    string lower = key;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == name) return true;
  }
  return false;
}

TEST_F(LibraryEditsCloud, CreateThenEditIsOnePostThenAPutToTheReturnedId) {
  panel.model.templates = {{"local_1", std::nullopt, "问候", "您好", "cat_" + std::to_string(category), false}};
  const library::ChangeMark done;
  library::save_reply_worker(routines(), library::session_number(),
                             {"local_1", std::nullopt, library::reply_body(" 问候 ", "您好 \n", category)}, done);
  EXPECT_EQ(one_message(), "已保存");
  ASSERT_TRUE(panel.model.templates[0]._cloudId) << "the new id reached the panel's copy";
  const int64_t id = *panel.model.templates[0]._cloudId;
  EXPECT_NE(panel.file_text().find("\"_cloudId\":" + std::to_string(id)), string::npos);

  library::save_reply_worker(routines(), library::session_number(),
                             {"local_1", panel.model.templates[0]._cloudId, library::reply_body("问候", "改过", category)},
                             done);
  EXPECT_EQ(one_message(), "已保存");
  const json log = logged("/replies*");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].value("method", ""), "POST");
  EXPECT_TRUE(log[0].value("path", "").ends_with("/replies"));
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
  library::create_category_worker(routines(), library::session_number(),
                                  library::category_body(" 售后 ", "group_personal"), done);
  EXPECT_EQ(one_message(), "分类已创建");
  library::delete_category_worker(routines(), library::session_number(), category, done);
  EXPECT_EQ(one_message(), "分类已删除");
  library::delete_category_worker(routines(), library::session_number(), 987654, done);
  EXPECT_NE(one_message(), "分类已删除") << "a refusal is the server's text";

  const json log = logged("/categories*");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].value("method", ""), "POST");
  EXPECT_EQ(log[0].value("body", ""), R"({"name":"售后","scope":"private"})");
  EXPECT_EQ(log[1].value("method", ""), "DELETE");
  EXPECT_TRUE(log[1].value("path", "").ends_with("/categories/" + std::to_string(category)));
  EXPECT_EQ(log[1].value("body", "x"), "");
  EXPECT_FALSE(has_header(log[1], "content-type")) << log[1].dump();
  const json left = api("GET", "/categories");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].value("scope", ""), "private");
}

TEST_F(LibraryEditsCloud, ClearDeletesEveryScriptAndCountsWhatWent) {
  add_replies(250);
  library::set_panel_model(panel.model,
                           {{"srv_1", 1, "a", "x", "cat_1", false}, {"srv_2", 2, "b", "x", "cat_1", true},
                            {"local_3", std::nullopt, "c", "x", "cat_2", false}},
                           {{"cat_1", "group_work", "售前", 1}, {"cat_2", "group_personal", "私", 2}},
                           library::default_nav_groups());
  panel.model.search_text = "a";
  library::refilter_templates(panel.model);
  panel.save();
  vector<string> asked;
  library::ClearRoutines r;
  r.confirm = [&](const string& q) {
    asked.push_back(q);
    return true;
  };
  r.toast = [&](const string& t) { panel.toast = t; };
  r.save = [&] { panel.save(); };
  r.delete_on_server = library::delete_all_replies_on_server;
  library::LibraryResetTarget t = panel.target();
  library::clear_all_scripts(t, r);

  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].starts_with("确定清空全部 3 条话术？\n\n")) << asked[0];
  EXPECT_TRUE(panel.model.templates.empty()) << "at once";
  EXPECT_EQ(panel.toast, "正在清空…");
  const library::PanelData in_file = library::load_panel_data(panel.file_text());
  EXPECT_TRUE(in_file.templates.empty());
  EXPECT_EQ(in_file.sub_cats.size(), 2u);
  EXPECT_NE(panel.file_text().find("\"templates\":[]"), string::npos);

  EXPECT_EQ(one_message(), "已删除 250 条");
  const json log = logged("/replies*");
  EXPECT_EQ(count(log, "GET"), 3u);
  EXPECT_EQ(count(log, "DELETE"), 250u);
  EXPECT_EQ(server_total(), 0);

  // Again, with one deletion refused.
  add_replies(250);
  clear_log();
  cloud.fault({{"path", "/replies*"}, {"method", "DELETE"}, {"status", 403},
               {"json", {{"code", 40300}, {"message", "无权限"}}}, {"times", 1}});
  library::delete_all_replies_worker(routines(), library::session_number());
  EXPECT_EQ(one_message(), "已删除 249 条，失败 1 条");
  EXPECT_EQ(server_total(), 1);
}

TEST_F(LibraryEditsCloud, ClearWithoutASessionSaysSoAndCountsNothing) {
  add_replies(2);
  clear_log();
  token.reset();
  library::delete_all_replies_worker(routines(), library::session_number());
  ASSERT_TRUE(panel.drain(1));
  EXPECT_EQ(panel.toast, "未登录，请先登录");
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
  r.delete_on_server = library::delete_all_replies_on_server;
  library::LibraryResetTarget t = panel.target();
  library::clear_all_scripts(t, r);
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
    files = {s.auth_file(), s.data_file(), s.file("velmarinth-data.json.bak"), s.file("velmarinth-data.json.tmp"),
             library::panel_temp_path(s.data_file())};
    if (write_files)
      for (const auto& f : files) testing_support::write_file(f, "{}");
  }
};

struct Calls {
  vector<string> seen;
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
    EXPECT_EQ(calls.seen, (vector<string>{"hide inline edits", "hide panel", "logged-out ui"}));
  }
}

TEST_F(LibraryEditsCloud, LogoutAnsweredNoTouchesNothing) {
  LoggedIn p(*token);
  panel.model.templates = {{"srv_1", 1, "a", "x", "", false}};
  Calls calls;
  library::LibraryResetTarget t = panel.target();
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
  panel.data_file = p.s.data_file();
  session::AuthState* auth = &p.s.auth();
  use_token([auth] { return auth->token(); });
  cloud.fault({{"path", "/categories"}, {"delay_ms", 1500}, {"times", 1}});
  ASSERT_TRUE(library::refresh_from_cloud());
  ASSERT_TRUE(cloud.wait_for_request("/categories"));
  Calls calls;
  library::LibraryResetTarget t = panel.target();
  library::logout_from_panel(t, calls.routines(p.s.app(), true));
  ASSERT_TRUE(panel.drain(3)) << "the library, the account and the members arrive late";
  EXPECT_TRUE(panel.model.templates.empty());
  EXPECT_FALSE(panel.account);
  EXPECT_TRUE(panel.sub_accounts.empty());
  EXPECT_FALSE(std::filesystem::exists(p.s.data_file()));
}

}  // namespace
