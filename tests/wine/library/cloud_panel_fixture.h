// The panel's side of the library workers against the local cloud, shared by their suites: the
// state the messages are applied to, the inbox the workers post to, the data file, and a fixture
// logged in to the stand-in with the workers' routines set up and its API and request log at hand.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/file.h"
#include "library/clear_and_logout.h"
#include "library/cloud_sync.h"
#include "library/panel_client.h"
#include "library/panel_data_file.h"
#include "library/panel_document.h"
#include "library/panel_msg.h"
#include "wine/cloud/cloud_client.h"

namespace testing_support {

using namespace std::chrono_literals;

// What the panel's UI thread holds and does with the workers' messages.
struct FakePanel {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<library::PanelMsg> inbox;    // posted, not yet applied
  std::vector<library::PanelMsg> arrived;  // every message posted, in order

  library::PanelModel model;
  bool logged_in = true;
  std::optional<library::AccountInfo> account = library::AccountInfo{"138", "甲", "owner", true};
  std::vector<library::SubAccount> sub_accounts{{5, "1002", "小王", "active"}};
  bool manage_open = true;
  bool ai_busy = false;
  std::string ai_message;
  std::vector<library::AiResultItem> ai_results;
  std::optional<std::string> toast;
  std::chrono::steady_clock::time_point toast_since{};
  uint64_t last_pull = 0;
  std::filesystem::path data_file;
  size_t saves = 0;  // data-file writes the messages asked for

  void post(library::PanelMsg m) {
    std::lock_guard g(lock);
    arrived.push_back(m);
    inbox.push_back(std::move(m));
    changed.notify_all();
  }
  // Waits for `n` messages not yet applied, then applies them in posting order, writing the file
  // when one asks.
  bool drain(size_t n, std::chrono::milliseconds limit = 60s) {
    std::vector<library::PanelMsg> taken;
    {
      std::unique_lock g(lock);
      if (!changed.wait_for(g, limit, [&] { return inbox.size() >= n; })) return false;
      taken.swap(inbox);
    }
    for (library::PanelMsg& m : taken) {
      library::InboxTarget t{model, logged_in, account, sub_accounts, ai_busy, ai_message, ai_results,
                             toast, toast_since, last_pull};
      if (library::apply_panel_msg(t, std::move(m), library::session_number(), std::chrono::steady_clock::now())) {
        ++saves;
        save();
      }
    }
    return true;
  }
  size_t waiting() {
    std::lock_guard g(lock);
    return inbox.size();
  }
  std::vector<library::PanelMsg> messages() {
    std::lock_guard g(lock);
    return arrived;
  }
  void save() { library::write_panel_data_file(data_file, library::panel_document_text(model.sub_cats, model.templates)); }
  library::LibraryResetTarget target() { return {model, logged_in, account, sub_accounts, manage_open, last_pull}; }
  std::string file_text() const { return vel::read_whole_file(data_file).bytes.value_or("(none)"); }
};

// Logged in to a freshly reset stand-in as `phone`, the workers posting to `panel`, whose data
// file is a temporary file named after `file_prefix`.
struct CloudPanelTest : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  std::optional<std::string> token;
  FakePanel panel;

  void start(const std::string& phone, const std::string& file_prefix) {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    token = cloud.login(phone).token;
    ASSERT_FALSE(token->empty());
    use_token([this] { return token; });
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    panel.data_file = std::filesystem::path(temp) / (file_prefix + std::to_string(GetCurrentProcessId()) + ".json");
  }
  void TearDown() override {
    // Workers still running post into a panel that is about to go.
    library::set_panel_sync_routines({});
    library::set_panel_client_routines({});
    std::error_code ec;
    std::filesystem::remove(panel.data_file, ec);
  }

  void use_token(std::function<std::optional<std::string>()> current) {
    library::PanelClientRoutines client;
    client.current_token = std::move(current);
    library::set_panel_client_routines(client);
    library::PanelSyncRoutines sync;
    sync.request = [](std::string_view m, std::string_view p, std::optional<nlohmann::json> b) {
      return library::panel_api_request(m, p, std::move(b));
    };
    sync.post = [this](library::PanelMsg m) { panel.post(std::move(m)); };
    sync.current_token = library::current_token;
    library::set_panel_sync_routines(sync);
  }

  // An API call with the account's token; the data of a successful answer.
  nlohmann::json api(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr) {
    auto c = cloud.client();
    httplib::Headers h = {{"Authorization", "Bearer " + *token}};
    httplib::Result r = method == "GET" ? c.Get("/api" + path, h) : c.Post("/api" + path, h, body.dump(), "application/json");
    if (!r) return nullptr;
    auto doc = nlohmann::json::parse(r->body, nullptr, false);
    EXPECT_EQ(doc.value("code", -1), 0) << r->body;
    return doc.value("data", nlohmann::json(nullptr));
  }
  // `count` scripts in `category`, titled `prefix` and their number, in bulk imports of 1000.
  void add_replies_to(int64_t category, int count, const std::string& prefix = "话术") {
    for (int done = 0; done < count;) {
      nlohmann::json items = nlohmann::json::array();
      for (int i = 0; i < 1000 && done < count; ++i, ++done)
        items.push_back({{"title", prefix + std::to_string(done)}, {"content", "内容"}, {"category_id", category}});
      api("POST", "/replies/importBulk", {{"items", items}});
    }
  }
  // The requests the stand-in received, by path pattern and method when given.
  nlohmann::json logged(const std::string& path = "", const std::string& method = "") {
    std::string query = path.empty() ? "" : "path=" + path;
    if (!method.empty()) query += (query.empty() ? "" : "&") + ("method=" + method);
    return cloud.call("GET", "/__test/requests" + (query.empty() ? "" : "?" + query));
  }
  void clear_log() { cloud.call("DELETE", "/__test/requests"); }
  // Makes a change whose POST to `path` the stand-in holds for 2 s and waits for its answer and
  // its resync's library. The log must show that request with `body`, then one pull, no sooner
  // than 700 ms after the answer; the messages its `confirmation`, then the library.
  void expect_pulled_back_after(const std::string& path, const std::string& body, const std::string& confirmation,
                                const std::function<void()>& change) {
    cloud.fault({{"path", path}, {"method", "POST"}, {"delay_ms", 2000}, {"times", 1}});
    change();
    ASSERT_TRUE(panel.drain(2, std::chrono::seconds(15)));
    const nlohmann::json log = logged();
    ASSERT_EQ(log.size(), 3u) << log;
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["path"], "/api" + path);
    EXPECT_EQ(log[0]["body"], body);
    EXPECT_EQ(log[1]["path"], "/api/replies");
    EXPECT_EQ(log[2]["path"], "/api/categories");
    EXPECT_GE(log[1]["time"].get<double>() - log[0]["time"].get<double>(), 2.69) << "the change's 2 s, then 700 ms";
    const std::vector<library::PanelMsg> msgs = panel.messages();
    ASSERT_TRUE(std::holds_alternative<library::PanelMsg::Notice>(msgs[0].body));
    EXPECT_EQ(std::get<library::PanelMsg::Notice>(msgs[0].body).text, confirmation);
    EXPECT_TRUE(std::holds_alternative<library::PanelMsg::Reload>(msgs[1].body));
  }
  void clear_faults() { cloud.call("DELETE", "/__test/faults"); }
};

}  // namespace testing_support
