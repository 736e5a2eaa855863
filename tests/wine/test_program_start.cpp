// The real program under Wine: its start-up lines, the UI-mode line, staying alive with no
// window, handing its pages to an app-window opener, and ending with the code of an exit
// request made through a page.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "wine/page_channel.h"
#include "wine/program_fixture.h"

namespace {

using testing_support::ProgramRun;

using testing_support::invoke_page;
using testing_support::page_address;
using testing_support::PageAddress;

TEST(ProgramStart, LogsTheUiModeOnlyWhenTheVariableIsSet) {
  struct Case { const char* name; std::optional<std::wstring> value; const char* line; };
  const Case cases[] = {
      {"unset", std::nullopt, nullptr},
      {"native in capitals with spaces", L" NATIVE ", "[panel] 主界面实现 = 原生(零 WebView2)"},
      {"one more letter", L"nativex", "[panel] 主界面实现 = webview(默认)"},
      {"empty", L"", "[panel] 主界面实现 = webview(默认)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::forget_saved_session();
    ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_PANEL", c.value}});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.wait_for("setup：托盘/吸附就绪")) << run.err_text();
    const std::string log = run.err_text();
    if (c.line) {
      EXPECT_TRUE(log.starts_with(std::string(c.line) + "\n")) << log;
    } else {
      EXPECT_EQ(log.find("[panel]"), std::string::npos) << log;
    }
    const auto infra = log.find("[boot] +");
    ASSERT_NE(infra, std::string::npos);
    EXPECT_LT(log.find("ms setup：基础设施就绪"), log.find("ms setup：托盘/吸附就绪"));
  }
}

TEST(ProgramStart, StaysAliveWithoutWindowsAndEndsWithTheRequestedCode) {
  testing_support::forget_saved_session();
  ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_PANEL", std::nullopt}});
  ASSERT_TRUE(run.started);
  auto url = run.page_url("login");
  ASSERT_TRUE(url) << run.err_text();
  ASSERT_TRUE(run.wait_for("[auth] 登录窗已重建并显示")) << run.err_text();
  const PageAddress page = page_address(*url);

  auto v = invoke_page(page, {{"cmd", "app_version"}});
  ASSERT_TRUE(v);
  EXPECT_EQ(nlohmann::json::parse(v->body), (nlohmann::json{{"ok", true}, {"value", "1.0.7"}}));

  // Closing the last window leaves the program running.
  HWND login = FindWindowW(L"VelmarinthShellWindow", L"登录 - Tessavine");
  ASSERT_NE(login, nullptr);
  PostMessageW(login, WM_CLOSE, 0, 0);
  ASSERT_TRUE(run.wait_for("[app] 没有窗口了，但这是正常状态（主界面按需卸载），阻止退出")) << run.err_text();
  EXPECT_EQ(run.wait_exit(500), std::nullopt) << "still running";

  // The window's secret went with it; a page of a new window would get a new one.
  auto stale = invoke_page(page, {{"cmd", "app_version"}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 403);
}

// With VELMARINTH_PAGE_OPENER=app:<program> each page is handed to that program as an app window
// of the page's own web-window size; the stand-in engine records what it was given.
TEST(ProgramStart, PagesOpenInAppWindowsSizedLikeTheirWebWindows) {
  struct Case { const char* name; bool saved_session; const char* page; const char* size; };
  const Case cases[] = {
      {"logged out: the log-in window", false, "login.html", "--window-size=360,480"},
      {"a saved session: the pre-warmed panel", true, "float.html", "--window-size=380,680"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string record =
        std::string(VEL_RECORD_ARGS_DIR) + "/record-args-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::filesystem::path record_file(testing_support::windows_path(record.c_str()));
    std::error_code ec;
    std::filesystem::remove(record_file, ec);
    testing_support::forget_saved_session();
    if (c.saved_session) {
      std::filesystem::create_directories(testing_support::session_file().parent_path());
      std::ofstream(testing_support::session_file(), std::ios::binary) << R"({"token":"saved","user":""})";
    }
    ProgramRun run(testing_support::EnvOverrides{
        {L"VELMARINTH_PAGE_OPENER", L"app:" + testing_support::windows_path(VEL_RECORD_ARGS_PATH)},
        {L"VEL_RECORD_ARGS", std::wstring(record.begin(), record.end())},
        {L"VELMARINTH_API", L"http://127.0.0.1:9/api"}});
    ASSERT_TRUE(run.started);

    // One engine start per page: its arguments, then "--end".
    std::vector<std::string> args;
    const bool opened = testing_support::wait_until([&] {
      args.clear();
      std::istringstream lines(testing_support::read_shared(record_file));
      for (std::string line; std::getline(lines, line);) {
        if (line == "--end") {
          if (args.size() == 2 && args[0].ends_with(std::string("/") + c.page)) return true;
          args.clear();
        } else {
          args.push_back(line);
        }
      }
      return false;
    }, std::chrono::seconds(15));
    ASSERT_TRUE(opened) << testing_support::read_shared(record_file) << run.err_text();
    ASSERT_TRUE(args[0].starts_with("--app=http://127.0.0.1:")) << args[0];
    EXPECT_EQ(args[1], c.size);

    // The address is the live page of that window: it reaches the program. (The panel of the
    // saved session goes again at once: its check finds no server, so the log-in window follows.)
    if (!c.saved_session) {
      auto v = invoke_page(page_address(args[0].substr(6)), {{"cmd", "app_version"}});
      ASSERT_TRUE(v);
      EXPECT_EQ(v->status, 200) << v->body;
    }
    testing_support::forget_saved_session();
    std::filesystem::remove(record_file, ec);
  }
}

TEST(ProgramStart, ExitAppEndsWithZero) {
  testing_support::forget_saved_session();
  ProgramRun run(testing_support::EnvOverrides{});
  ASSERT_TRUE(run.started);
  auto url = run.page_url("login");
  ASSERT_TRUE(url) << run.err_text();
  invoke_page(page_address(*url), {{"cmd", "exit_app"}});
  EXPECT_EQ(run.wait_exit(10000), 0u) << run.err_text();
}

}  // namespace
