// The panel's clear-all, log-out, export and import pressed on its real management page, wired as
// the program wires them, against the local cloud: Yes to the clear empties the list, the data file
// and the server; Yes to the log-out leaves no session file and no data file and shows the log-in
// window, and the next log-in, of whoever it is, shows that account's library; an export saved
// through the real dialog comes back through the import.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/panel_actions.h"
#include "app/states.h"
#include "common/file.h"
#include "common/text_win.h"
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
#include "wine/window_thread.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::Cloud;
using testing_support::on_panel;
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
    app::NATIVE_UI_MODE = false;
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

  size_t rows() {
    return on_panel([] { return panel::PANEL_STATE.get()->model.templates.size(); });
  }
  // Where the management page, painted at `scroll`, shows the action of `kind`.
  std::optional<POINT> shown_at(panel::ActionKind kind, int32_t scroll) {
    return on_panel([&]() -> std::optional<POINT> {
      panel::PANEL_STATE.get()->manage_open = true;
      panel::PANEL_STATE.get()->manage_scroll = scroll;
      InvalidateRect(panel, nullptr, FALSE);
      UpdateWindow(panel);
      for (const panel::HitRegion& r : panel::HIT_REGIONS)
        if (r.action.kind == kind) return POINT{(r.rect.left + r.rect.right) / 2, (r.rect.top + r.rect.bottom) / 2};
      return std::nullopt;
    });
  }
  // Opens the management page, scrolled to the end when it must be, and presses the action of
  // `kind` while `answer` deals with the boxes and dialogs it opens.
  void press(panel::ActionKind kind, std::function<void()> answer) {
    std::optional<POINT> at = shown_at(kind, 0);
    if (!at) at = shown_at(kind, 1 << 20);  // the page lowers it to its end
    ASSERT_TRUE(at) << "the page shows the action";
    std::thread answering(std::move(answer));
    PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at->x, at->y));
    PostMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(at->x, at->y));
    answering.join();
  }
  // The same, answering the question with `button`.
  void press_tile(panel::ActionKind kind, int button) {
    press(kind, [button] {
      if (HWND box = testing_support::wait_for_dialog()) SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
    });
  }
  std::string toast() {
    return on_panel([] { return panel::PANEL_STATE.get()->toast_text.value_or(""); });
  }
};

std::string window_text(HWND h) {
  wchar_t text[1024] = {};
  GetWindowTextW(h, text, 1024);
  return vel::narrow(text);
}

// What a file dialog offered before the test typed `path` into it and pressed OK.
struct FileDialogSeen {
  std::string name;
  std::vector<std::string> filters;
};
FileDialogSeen type_into_file_dialog(HWND dialog, const std::wstring& path) {
  constexpr int kFilterBox = 0x470;  // cmb1: the file-type list
  FileDialogSeen seen;
  Sleep(300);  // let the dialog fill its controls
  HWND edit = testing_support::file_name_edit(dialog);
  if (!edit) return seen;
  seen.name = window_text(edit);
  HWND filter = GetDlgItem(dialog, kFilterBox);
  for (int i = 0, n = static_cast<int>(SendMessageW(filter, CB_GETCOUNT, 0, 0)); i < n; ++i) {
    wchar_t item[256] = {};
    SendMessageW(filter, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    seen.filters.push_back(vel::narrow(item));
  }
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return seen;
}

TEST_F(PanelActionsCloud, ClearAnsweredYesEmptiesTheListTheFileAndTheServer) {
  press_tile(panel::ActionKind::ClearScripts, IDYES);
  EXPECT_TRUE(wait_until([&] { return rows() == 0; }, 5s));
  EXPECT_TRUE(wait_until([&] { return server_total() == 0; }, 20s)) << "the server still holds " << server_total();
  const library::PanelData in_file = library::load_panel_data(vel::read_whole_file(s->data_file()).bytes.value_or(""));
  EXPECT_TRUE(in_file.templates.empty());
  EXPECT_EQ(in_file.sub_cats.size(), 1u) << "the categories stay";
  EXPECT_TRUE(wait_until([&] { return toast() == "已删除 3 条"; }, 20s)) << toast();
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

// Two people of one account changing shifts on this machine: a team member logs in after the owner
// logged out on the management page, then the owner again, and so on, each through the log-in
// page's command. Every log-in shows what the server gives that person, whoever came before: the
// owner's private category and its replies come back with the owner and never reach the member.
TEST_F(PanelActionsCloud, EachLogInAfterAShiftChangeShowsThatPersonsOwnLibrary) {
  const int64_t mine = api("POST", "/categories", {{"name", "我的"}, {"scope", "private"}}).value("id", int64_t{0});
  for (const char* title : {"私话术0", "私话术1"})
    api("POST", "/replies", {{"title", title}, {"content", "内容"}, {"category_id", mine}});
  const json made = api("POST", "/auth/subaccounts", {{"accounts", json::array({{{"name", "小王"}, {"password", "secret123"}}})}});
  const std::string member_code = made.is_object() ? made["accounts"][0].value("account_code", "") : "";
  ASSERT_FALSE(member_code.empty()) << made;
  ASSERT_EQ(rows(), 3u) << "the owner's private replies came after the first pull";
  app::NATIVE_UI_MODE = true;

  struct Shift {
    const char* who;
    std::string code;
    size_t replies;
    std::vector<std::string> categories;
  };
  const std::vector<Shift> shifts = {
      {"member", member_code, 3, {"售前"}},
      {"owner", "1001", 5, {"售前", "我的"}},
      {"member", member_code, 3, {"售前"}},
      {"owner", "1001", 5, {"售前", "我的"}},
  };
  for (const Shift& shift : shifts) {
    SCOPED_TRACE(shift.who);
    press_tile(panel::ActionKind::Logout, IDYES);
    ASSERT_TRUE(wait_until([] { return !panel::PANEL_VISIBLE.load(); }, 5s));
    ASSERT_TRUE(wait_until([&] { return shell::window_exists(s->app(), "login"); }, 10s)) << "the log-in window";

    const json session = cloud.call("POST", "/api/auth/login",
                                    {{"phone", "13900000701"}, {"password", "secret123"}, {"accountCode", shift.code},
                                     {"plat", "desktop"}, {"deviceId", "wine-test"}});
    ASSERT_TRUE(session.is_object()) << session;
    token = session.value("token", "");
    const std::string user = session.value("user", json::object()).dump();
    ASSERT_TRUE(s->call("login_success", {{"token", token}, {"user", user}}, "login").resolved);
    ASSERT_TRUE(wait_until([] { return panel::PANEL_VISIBLE.load(); }, 10s)) << "the panel came up";
    panel = panel::PANEL_HWND.load();

    ASSERT_TRUE(wait_until([&] { return rows() == shift.replies; }, 20s)) << "the list shows " << rows();
    const std::vector<std::string> categories = on_panel([] {
      std::vector<std::string> names;
      for (const library::SubCategory& c : panel::PANEL_STATE.get()->model.sub_cats) names.push_back(c.name);
      std::sort(names.begin(), names.end());
      return names;
    });
    std::vector<std::string> expected = shift.categories;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(categories, expected);
    ASSERT_TRUE(wait_until([&] {
      const auto text = vel::read_whole_file(s->data_file()).bytes;
      return text && library::load_panel_data(*text).templates.size() == shift.replies;
    }, 5s)) << "the data file holds that library";
  }
}

// The whole round: the export through the real save dialog (a name typed without extension, the
// overwrite question answered Yes), then that file imported through the real open dialog and the
// question answered Yes; the rows reach the server one by one, and the pull behind the import's
// end brings every one of them into the list, however long the import took.
TEST_F(PanelActionsCloud, ExportThenImportThroughTheRealDialogs) {
  testing_support::TempDir dir("vel-transfer");
  const std::filesystem::path saved = dir.path / L"话术表.csv";
  testing_support::write_file(saved, "an older file");
  FileDialogSeen save_seen;
  bool overwrite_asked = false;
  press(panel::ActionKind::ExportScripts, [&] {
    HWND dialog = testing_support::wait_for_dialog();
    if (!dialog) return;
    save_seen = type_into_file_dialog(dialog, (dir.path / L"话术表").wstring());
    if (HWND question = testing_support::wait_for_dialog(dialog)) {
      overwrite_asked = true;
      PostMessageW(question, WM_COMMAND, IDYES, 0);
    }
  });
  EXPECT_EQ(save_seen.name, "话术导出.csv");
  EXPECT_EQ(save_seen.filters, (std::vector<std::string>{"CSV / JSON", "所有文件"}));
  EXPECT_TRUE(overwrite_asked);
  const std::string path = vel::narrow(saved.native());
  EXPECT_TRUE(wait_until([&] { return toast() == "已导出 3 条到 " + path; }, 10s)) << toast();
  EXPECT_EQ(vel::read_whole_file(saved).bytes,
            "\xEF\xBB\xBF\"标题\",\"一级导航\",\"二级分类\",\"内容\",\"收藏\"\r\n"
            "\"话术0\",\"工作\",\"售前\",\"内容\",\"否\"\r\n"
            "\"话术1\",\"工作\",\"售前\",\"内容\",\"否\"\r\n"
            "\"话术2\",\"工作\",\"售前\",\"内容\",\"否\"\r\n");

  // Each row's request waits half a second: the import outlasts the usual resync delay.
  cloud.fault({{"path", "/replies"}, {"method", "POST"}, {"delay_ms", 500}, {"times", 3}});
  FileDialogSeen open_seen;
  std::string question;
  press(panel::ActionKind::ImportScripts, [&] {
    HWND dialog = testing_support::wait_for_dialog();
    if (!dialog) return;
    open_seen = type_into_file_dialog(dialog, saved.wstring());
    if (HWND box = testing_support::wait_for_dialog(dialog)) {
      question = window_text(GetDlgItem(box, 0xFFFF));
      SendMessageW(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    }
  });
  EXPECT_EQ(open_seen.name, "");
  EXPECT_EQ(question, "导入 3 条话术到云端？");
  EXPECT_TRUE(wait_until([&] { return toast() == "导入完成：成功 3 条，失败 0 条"; }, 20s)) << toast();
  EXPECT_EQ(server_total(), 6);
  EXPECT_TRUE(wait_until([&] { return rows() == 6; }, 10s)) << "the list shows " << rows();
}

}  // namespace
