// The shell's event loop on real Win32: a task's exception reaches the thread that posted it,
// and a page's call waits while a body runs, also through the modal loop of the save dialog
// inside the body, while tasks of the program's other threads still run.
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "shell/app_internal_win.h"
#include "shell/commands.h"
#include "storage/storage_commands.h"
#include "wine/dialog_windows.h"
#include "wine/page_channel.h"
#include "wine/shell_fixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::LoopThread;
using testing_support::PageAddress;

// A page's call with room for a dialog that takes seconds to show under Wine.
httplib::Result slow_call(const PageAddress& page, const json& body) {
  httplib::Client c("127.0.0.1", page.port);
  c.set_read_timeout(60, 0);
  return c.Post("/__shell/invoke", {{"X-Shell-Secret", page.secret}}, body.dump(), "application/json");
}

TEST(ShellLoop, ATaskThatThrowsThrowsInItsCaller) {
  shell::Builder b;
  b.on_command = [](shell::App&, const shell::PageCall& call) -> std::optional<shell::PageReply> {
    if (call.command == "explode") throw std::runtime_error("坏了");
    return shell::PageReply::ok(call.command);
  };
  LoopThread loop(std::move(b));
  shell::App& app = *loop.app;

  std::string caught;
  try {
    shell::run_on_loop(app, [] { throw std::runtime_error("任务出错"); });
  } catch (const std::runtime_error& e) {
    caught = e.what();
  }
  EXPECT_EQ(caught, "任务出错");
  int ran = 0;
  EXPECT_TRUE(shell::run_on_loop(app, [&] { ++ran; }));
  EXPECT_EQ(ran, 1) << "the loop goes on";

  // A page whose command throws still gets an answer, and the next call is served.
  const PageAddress page = testing_support::page_address(app.pages.open_window("float", "float.html"));
  auto failed = testing_support::invoke_page(page, {{"cmd", "explode"}});
  ASSERT_TRUE(failed) << "answered, not left waiting";
  EXPECT_EQ(failed->status, 500);
  auto next = testing_support::invoke_page(page, {{"cmd", "app_version"}});
  ASSERT_TRUE(next);
  EXPECT_EQ(json::parse(next->body), (json{{"ok", true}, {"value", "app_version"}}));
}

TEST(ShellLoop, PageCallsWaitWhileABodyRunsTheSaveDialog) {
  std::mutex lock;
  std::vector<std::string> order;
  auto note = [&](std::string what) {
    std::lock_guard g(lock);
    order.push_back(std::move(what));
  };
  shell::Builder b;
  b.on_command = [&](shell::App& app, const shell::PageCall& call) -> std::optional<shell::PageReply> {
    if (call.command != "export_file") {
      note(call.command);
      return shell::PageReply::ok();
    }
    note("export begins");
    shell::CommandContext ctx{&app, &shell::states(app), call.window};
    auto reply = shell::dispatch_in(storage::storage_command_rows(), ctx, call);
    note("export ends");
    return reply;
  };
  LoopThread loop(std::move(b));
  shell::App& app = *loop.app;
  const PageAddress page = testing_support::page_address(app.pages.open_window("float", "float.html"));

  auto exporting = std::async(std::launch::async, [&] {
    return slow_call(page, {{"cmd", "export_file"}, {"args", {{"filename", "话术.txt"}, {"contents", "data"}}}});
  });
  HWND dialog = testing_support::wait_for_dialog();
  ASSERT_NE(dialog, nullptr);

  auto call = [&](const char* name) {
    return std::async(std::launch::async, [&page, name] {
      auto r = slow_call(page, {{"cmd", name}});
      return r && r->status == 200;
    });
  };
  auto first = call("ui_ready");
  Sleep(300);
  auto second = call("app_version");
  // The ball's and the docking loop's requests are no page calls: they are served meanwhile.
  bool served = false;
  EXPECT_TRUE(shell::run_on_loop(app, [&] { served = true; }));
  EXPECT_TRUE(served);
  EXPECT_EQ(first.wait_for(1500ms), std::future_status::timeout) << "the page's calls wait for the dialog";
  EXPECT_EQ(second.wait_for(0ms), std::future_status::timeout);

  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  auto exported = exporting.get();
  ASSERT_TRUE(exported);
  EXPECT_EQ(json::parse(exported->body), (json{{"ok", true}, {"value", nullptr}})) << "cancelled";
  EXPECT_TRUE(first.get()) << "answered once the body ended";
  EXPECT_TRUE(second.get());
  std::lock_guard g(lock);
  EXPECT_EQ(order, (std::vector<std::string>{"export begins", "export ends", "ui_ready", "app_version"}))
      << "in the order they came";
}

}  // namespace
