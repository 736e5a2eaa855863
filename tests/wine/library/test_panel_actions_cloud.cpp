// The panel's clear-all and log-out pressed on its real management page, wired as the program
// wires them, against the local cloud: Yes to the clear empties the list, the data file and the
// server; Yes to the log-out leaves no session file and no data file and shows the log-in window.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/panel_actions.h"
#include "common/file.h"
#include "library/cloud_sync.h"
#include "library/panel_client.h"
#include "library/panel_document.h"
#include "library/panel_model.h"
#include "panel/native_panel_win.h"
#include "panel/panel_action.h"
#include "panel/panel_inbox.h"
#include "panel/panel_manage_page.h"
#include "panel/panel_canvas.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_window_win.h"
#include "shell/web_window.h"
#include "storage/local_files.h"
#include "wine/capture.h"
#include "wine/cloud/cloud_client.h"
#include "wine/dialog_windows.h"
#include "wine/session_app.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::Cloud;
using testing_support::wait_until;

// One application for the process: the panel keeps the first one it is shown with.
testing_support::SessionApp& the_app() {
  static auto* made = new testing_support::SessionApp();
  return *made;
}

struct PanelActionsCloud : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  testing_support::SessionApp* s = nullptr;
  std::string token;
  HWND panel = nullptr;

  void SetUp() override {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    s = &the_app();
    shell::APP_HANDLE.store(&s->app());
    // As the program sets them; other tests of this process replace them.
    library::PanelClientRoutines client;
    client.current_token = [] { return library::session_token(shell::APP_HANDLE.load()); };
    library::set_panel_client_routines(client);
    library::PanelSyncRoutines sync;
    sync.request = [](std::string_view m, std::string_view p, std::optional<json> b) {
      return library::panel_api_request(m, p, std::move(b));
    };
    sync.post = panel::post_to_panel;
    sync.current_token = library::current_token;
    library::set_panel_sync_routines(sync);
    token = cloud.login("13900000701").token;
    ASSERT_FALSE(token.empty());
    s->auth().set_token(token);
    s->auth().set_user(R"({"id":1})");
    testing_support::write_file(s->auth_file(), json{{"token", token}, {"user", R"({"id":1})"}}.dump());
    const int64_t category = api("POST", "/categories", {{"name", "售前"}, {"scope", "shared"}}).value("id", int64_t{0});
    json items = json::array();
    for (int i = 0; i < 3; ++i)
      items.push_back({{"title", "话术" + std::to_string(i)}, {"content", "内容"}, {"category_id", category}});
    api("POST", "/replies/importBulk", {{"items", items}});

    panel::PanelRoutines r;
    r.app = &s->app();
    r.default_nav_groups = library::default_nav_groups;
    r.set_panel_model = library::set_panel_model;
    r.load_panel_data = library::load_panel_data;
    r.refresh_from_cloud = library::refresh_from_cloud;
    r.paint_manage_page = panel::draw_manage_page;
    app::fill_panel_actions(r, s->app());
    panel::set_panel_routines(r);
    panel::show_native_panel(false);
    ASSERT_TRUE(wait_until([] { return panel::PANEL_VISIBLE.load(); }, 5s));
    panel = panel::PANEL_HWND.load();
    ASSERT_TRUE(wait_until([&] { return rows() == 3; }, 20s)) << "the library was pulled";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(s->data_file()); }, 5s)) << "the pull was saved";
  }
  void TearDown() override {
    if (panel) PostMessageW(panel, panel::WM_PANEL_HIDE, 0, 0);
    library::set_panel_sync_routines({});
    library::set_panel_client_routines({});
    if (s) s->clear_files();
  }

  json api(const std::string& method, const std::string& path, const json& body = nullptr) {
    auto c = cloud.client();
    httplib::Headers h = {{"Authorization", "Bearer " + token}};
    httplib::Result res =
        method == "GET" ? c.Get("/api" + path, h) : c.Post("/api" + path, h, body.dump(), "application/json");
    if (!res) return nullptr;
    return json::parse(res->body, nullptr, false).value("data", json(nullptr));
  }
  int64_t server_total() { return api("GET", "/replies?page=1&page_size=100").value("total", int64_t{-1}); }

  // Read between two of the panel's messages.
  size_t rows() {
    SendMessageW(panel::PANEL_HWND.load(), WM_NULL, 0, 0);
    return panel::PANEL_STATE.get()->model.templates.size();
  }
  // Where the management page, painted at `scroll`, shows the action of `kind`.
  std::optional<POINT> shown_at(panel::ActionKind kind, int32_t scroll) {
    SendMessageW(panel, WM_NULL, 0, 0);
    panel::PANEL_STATE.get()->manage_open = true;
    panel::PANEL_STATE.get()->manage_scroll = scroll;
    InvalidateRect(panel, nullptr, FALSE);
    UpdateWindow(panel);
    SendMessageW(panel, WM_NULL, 0, 0);
    for (const panel::HitRegion& r : panel::HIT_REGIONS)
      if (r.action.kind == kind) return POINT{(r.rect.left + r.rect.right) / 2, (r.rect.top + r.rect.bottom) / 2};
    return std::nullopt;
  }
  // Opens the management page, scrolled to the end when it must be, and presses the action of
  // `kind`, answering the question with `button`.
  void press_tile(panel::ActionKind kind, int button) {
    std::optional<POINT> at = shown_at(kind, 0);
    if (!at) at = shown_at(kind, 1 << 20);  // the page lowers it to its end
    ASSERT_TRUE(at) << "the page shows the action";
    std::thread answer([button] {
      if (HWND box = testing_support::wait_for_dialog()) SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    });
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at->x, at->y));
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(at->x, at->y));
    answer.join();
  }
};

TEST_F(PanelActionsCloud, ClearAnsweredYesEmptiesTheListTheFileAndTheServer) {
  press_tile(panel::ActionKind::ClearScripts, IDYES);
  EXPECT_TRUE(wait_until([&] { return rows() == 0; }, 5s));
  EXPECT_TRUE(wait_until([&] { return server_total() == 0; }, 20s)) << "the server still holds " << server_total();
  const library::PanelData in_file = library::load_panel_data(vel::read_whole_file(s->data_file()).bytes.value_or(""));
  EXPECT_TRUE(in_file.templates.empty());
  EXPECT_EQ(in_file.sub_cats.size(), 1u) << "the categories stay";
  EXPECT_TRUE(wait_until([&] {
    SendMessageW(panel, WM_NULL, 0, 0);
    return panel::PANEL_STATE.get()->toast_text.value_or("") == "已删除 3 条";
  }, 20s));
}

TEST_F(PanelActionsCloud, LogoutAnsweredYesLeavesNoSessionNoLibraryAndShowsTheLogIn) {
  press_tile(panel::ActionKind::Logout, IDYES);
  EXPECT_TRUE(wait_until([] { return !panel::PANEL_VISIBLE.load(); }, 5s));
  EXPECT_FALSE(IsWindowVisible(panel));
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists(s->data_file()); }, 5s));
  EXPECT_FALSE(std::filesystem::exists(s->auth_file()));
  EXPECT_FALSE(s->auth().token());
  EXPECT_EQ(rows(), 0u);
  EXPECT_TRUE(wait_until([&] { return shell::window_exists(s->app(), "login"); }, 10s)) << "the log-in window";
  EXPECT_EQ(server_total(), 3) << "a log-out deletes nothing on the server";
}

}  // namespace
