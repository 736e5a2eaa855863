// The real program under Wine: its start-up lines, the UI-mode line, staying alive with no
// window, handing its pages to an app-window opener (the pre-warmed panel's only once it is
// shown), ending with the code of an exit request made through a page, and a page call's body
// refused from its head alone, the program's memory untouched.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/notify_area.h"
#include "wine/page_channel.h"
#include "wine/program_fixture.h"
#include "wine/tray_menu.h"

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
      {"a saved session: the pre-warmed panel, once shown", true, "float.html", "--window-size=380,680"},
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
    // The panel pre-warmed for a saved session opens its page once it is shown: by the tray's
    // click, which the session (kept while the server cannot be reached) makes a show.
    if (c.saved_session) {
      ASSERT_TRUE(run.wait_for("[float] 主界面已预热（隐藏待命，展开零等待）")) << run.err_text();
      ASSERT_TRUE(run.wait_for("setup：托盘/吸附就绪")) << run.err_text();
      const auto trays = testing_support::windows_of_class(shell::kTrayWindowClass, run.pi.dwProcessId);
      ASSERT_EQ(trays.size(), 1u);
      testing_support::post_tray_mouse(trays.front(), WM_LBUTTONUP);
    }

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

    // The address is the live page of that window: it reaches the program.
    if (!c.saved_session) {
      auto v = invoke_page(page_address(args[0].substr(6)), {{"cmd", "app_version"}});
      ASSERT_TRUE(v);
      EXPECT_EQ(v->status, 200) << v->body;
    }
    testing_support::forget_saved_session();
    std::filesystem::remove(record_file, ec);
  }
}

// The hidden panel a saved session pre-warms at start opens no page (no browser tab, no address
// with its secret in a browser's history) until something shows it.
TEST(ProgramStart, APreWarmedPanelOpensNoPageUntilItIsShown) {
  testing_support::forget_saved_session();
  std::filesystem::create_directories(testing_support::session_file().parent_path());
  std::ofstream(testing_support::session_file(), std::ios::binary) << R"({"token":"saved","user":""})";
  // No server: the check fails, the log-in window opens and the session is kept.
  ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_API", L"http://127.0.0.1:9/api"}});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.wait_for("[float] 主界面已预热（隐藏待命，展开零等待）")) << run.err_text();
  ASSERT_TRUE(run.page_url("login")) << run.err_text();
  // The build that logged its line would have handed the page on before it.
  EXPECT_EQ(testing_support::read_shared(run.pages_path).find("float\t"), std::string::npos)
      << testing_support::read_shared(run.pages_path);

  const auto trays = testing_support::windows_of_class(shell::kTrayWindowClass, run.pi.dwProcessId);
  ASSERT_EQ(trays.size(), 1u);
  testing_support::post_tray_mouse(trays.front(), WM_LBUTTONUP);
  const auto url = run.page_url("float");
  ASSERT_TRUE(url) << run.err_text();
  auto v = invoke_page(page_address(*url), {{"cmd", "app_version"}});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->status, 200) << "the page opened at the show is the window's live page";
  testing_support::forget_saved_session();
}

// The highest resident size the process has had so far.
size_t peak_resident(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(process, &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
}

// A local process that knows the page port but not a window's secret sends a call of 300 MB: the
// program answers from the head and never takes the body in.
TEST(ProgramStart, AStrangersHugeCallIsRefusedBeforeItsBodyIsRead) {
  testing_support::forget_saved_session();
  ProgramRun run(testing_support::EnvOverrides{});
  ASSERT_TRUE(run.started);
  const auto url = run.page_url("login");
  ASSERT_TRUE(url) << run.err_text();
  ASSERT_TRUE(run.wait_for("[auth] 登录窗已重建并显示")) << run.err_text();
  const PageAddress page = page_address(*url);
  const size_t before = peak_resident(run.pi.hProcess);
  ASSERT_GT(before, 0u);

  constexpr size_t kBody = 300u * 1024 * 1024;
  const std::string head = "POST /__shell/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(page.port) +
                           "\r\nX-Shell-Secret: " + std::string(page.secret.size(), '0') +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
  const auto connect_stranger = [&] {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(page.port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock == INVALID_SOCKET || connect(sock, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) return INVALID_SOCKET;
    DWORD limit = 20000;  // no read of this test waits for ever
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof(limit));
    // A send the program no longer takes in ends after a pause: under Wine a send blocked on a
    // connection the program has reset does not always fail at once. A program that read the body
    // would not hold it up that long.
    DWORD pause = 3000;
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&pause), sizeof(pause));
    return send(sock, head.data(), static_cast<int>(head.size()), 0) == static_cast<int>(head.size()) ? sock
                                                                                                       : INVALID_SOCKET;
  };
  // What comes back until the first line is complete or the connection ends.
  const auto read_first_line = [](SOCKET sock) {
    std::string answer;
    char buf[4096];
    while (answer.find("\r\n") == std::string::npos) {
      const int n = recv(sock, buf, sizeof(buf), 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
    return answer;
  };

  // The refusal comes from the head alone: it arrives while not one byte of the body is sent.
  {
    SOCKET sock = connect_stranger();
    ASSERT_NE(sock, INVALID_SOCKET);
    const std::string answer = read_first_line(sock);
    closesocket(sock);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ")) << answer.substr(0, 80);
  }

  // The body sent as fast as the program takes it, on its own thread, until it is all sent or
  // the program has closed the connection: the program never takes it in. Whether this refusal
  // still reaches the stranger is not asked: a stranger's body is not read away, so closing over
  // it resets the connection, which may drop an answer on its way.
  SOCKET sock = connect_stranger();
  ASSERT_NE(sock, INVALID_SOCKET);
  std::atomic<size_t> sent{0};
  std::thread sender([&] {
    const std::string chunk(1024 * 1024, '[');
    while (sent < kBody) {
      const int n = send(sock, chunk.data(), static_cast<int>(chunk.size()), 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  });
  read_first_line(sock);
  sender.join();
  closesocket(sock);
  EXPECT_LT(sent.load(), kBody) << "the program took in the whole body";
  const size_t after = peak_resident(run.pi.hProcess);
  EXPECT_LT(after - before, 32u * 1024 * 1024) << "the peak grew from " << before << " to " << after;

  // A call with the window's secret still works.
  auto v = invoke_page(page, {{"cmd", "app_version"}});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->status, 200);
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
