// The export command through the real save dialog (a watcher thread answers it), and the
// pages' log lines on standard error and in debug.log.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "shell/commands.h"
#include "storage/storage_commands.h"
#include "storage/local_files.h"
#include "common/text_win.h"
#include "wine/capture.h"
#include "wine/dialog_windows.h"
#include "wine/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// Tells a missing or unopenable file (nullopt) from an empty one (an empty string). Binary mode
// keeps \r\n as two bytes, so comparisons see exactly what is on disk. A file held open without
// read sharing also gives nullopt.
std::optional<std::string> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file. Binary mode stops the stream from turning \n into \r\n, so read_bytes
// gives back the same bytes.
void write_bytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}


using testing_support::file_name_edit;
using testing_support::find_dialog;
using testing_support::kFileNameBox;
using testing_support::wait_for_dialog;

// What the dialog offered.
struct Shown {
  bool appeared = false;
  std::string name;
  std::vector<std::string> filters;
  // Zero-based position in the file-type list. It stays -1 when no dialog appeared.
  int selected_filter = -1;
};

constexpr int kFilterBox = 0x470;    // cmb1: the file-type list

// Reading a control this way works because the dialog lives in this process; GetWindowTextW does
// not fetch the text of another process's controls. Text past 1023 characters is cut off, and a
// failed read gives an empty string.
std::string window_text(HWND h) {
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return vel::narrow(buf);
}

// Answers the next save dialog: types `typed` and saves, or cancels when it is empty. When
// `confirm_overwrite` is set it also says yes to the overwrite question that follows.
std::future<Shown> answer_dialog(std::wstring typed, bool confirm_overwrite = false) {
  // Must start before the export command, whose call does not return until its dialog is answered.
  // The captures are copies because the thread outlives this function's parameters. Keep the
  // returned future: its destructor waits for the thread, so dropping it at once would wait for a
  // dialog nobody has opened yet.
  return std::async(std::launch::async, [typed, confirm_overwrite] {
    Shown shown;
    HWND dialog = wait_for_dialog();
    if (!dialog) return shown;
    shown.appeared = true;
    Sleep(300);  // let the dialog fill its controls
    HWND edit = file_name_edit(dialog);
    if (edit) shown.name = window_text(edit);
    HWND filter = GetDlgItem(dialog, kFilterBox);
    const int n = static_cast<int>(SendMessageW(filter, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t item[256] = {};
      SendMessageW(filter, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      shown.filters.push_back(vel::narrow(item));
    }
    shown.selected_filter = static_cast<int>(SendMessageW(filter, CB_GETCURSEL, 0, 0));
    // Without a name box nothing can be typed, so the dialog is cancelled too; left open, it would
    // block the export call for good.
    if (typed.empty() || !edit) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return shown;
    }
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    // Posted, not sent: a send would return only after the save was handled, and the overwrite
    // question opens inside that handling, so this thread could never get to answer it.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    if (confirm_overwrite) {
      if (HWND question = wait_for_dialog(dialog)) {
        PostMessageW(question, WM_COMMAND, IDYES, 0);
      }
    }
    return shown;
  });
}

// Runs one storage command on the calling thread, as the "float" window. An unknown name fails the
// test but still gives a rejected reply, so callers can read the result without checking for one.
shell::PageReply call(testing_support::LoopThread& loop, const std::string& name, nlohmann::json args) {
  shell::CommandContext ctx{loop.app, &shell::states(*loop.app), "float"};
  auto reply = shell::dispatch_in(storage::storage_command_rows(), ctx, {name, std::move(args), "float"});
  EXPECT_TRUE(reply.has_value()) << name;
  return reply.value_or(shell::PageReply::reject("not handled"));
}

struct ExportCase {
  const char* why;
  nlohmann::json args;
  const char* typed;  // the name typed into the dialog, in the test's folder
  std::string offered;
  std::vector<std::string> filters;
  // Name expected on disk, extension included. The typed "导出" becomes "导出.csv" through filterExt;
  // "b" becomes "b.json" with no filterExt, the extension coming from the suggested "a.json".
  const char* saved_as;
};

TEST(ExportFile, WritesTheTextWhereTheUserSaves) {
  testing_support::LoopThread loop;
  testing_support::TempDir dir("vel-export");
  // Mixes \r\n, a lone \n inside a quoted field and non-ASCII text, so a text-mode write or a
  // re-encoding would change the bytes.
  const std::string contents = "\"标题\",\"内容\"\r\n\"问候\",\"您好\n欢迎\"\r\n";
  const ExportCase cases[] = {
      {"folder part dropped, no extension: txt", {{"filename", "  exports/备份/话术 "}, {"contents", contents}}, "话术",
       "话术", {"TXT 文件", "所有文件"}, "话术.txt"},
      {"csv filter, label made from it; typed name gets .csv",
       {{"filename", "话术导出.csv"}, {"contents", contents}, {"filterExt", "csv"}, {"filterLabel", nullptr}}, "导出",
       "话术导出.csv", {"CSV 文件", "所有文件"}, "导出.csv"},
      {"caller's label", {{"filename", "a.json"}, {"contents", contents}, {"filterLabel", "JSON 数据"}}, "b",
       "a.json", {"JSON 数据", "所有文件"}, "b.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A full path, so the save lands in the temporary folder whichever folder the dialog opens in.
    const fs::path typed = dir.path / vel::wide(c.typed);
    auto answer = answer_dialog(typed.wstring());
    testing::internal::CaptureStderr();
    const auto reply = call(loop, "export_file", c.args);
    // Taken before any assertion can leave the loop: only one capture of standard error may be
    // active at a time.
    const std::string err = testing::internal::GetCapturedStderr();
    const Shown shown = answer.get();
    ASSERT_TRUE(shown.appeared);
    EXPECT_EQ(shown.name, c.offered);
    EXPECT_EQ(shown.filters, c.filters);
    EXPECT_EQ(shown.selected_filter, 0);

    ASSERT_TRUE(reply.resolved) << reply.value;
    const fs::path expected = dir.path / vel::wide(c.saved_as);
    EXPECT_EQ(reply.value, vel::narrow(expected.native()));
    EXPECT_EQ(read_bytes(expected), contents) << "bytes as given: no byte-order mark, line ends kept";
    EXPECT_EQ(err, "[export] 已导出: " + vel::narrow(expected.native()) + "\n");
  }
}

TEST(ExportFile, CancelEmptyNameAndWriteFailure) {
  testing_support::LoopThread loop;
  testing_support::TempDir dir("vel-export");

  auto answer = answer_dialog(L"");
  testing::internal::CaptureStderr();
  auto reply = call(loop, "export_file", {{"filename", "x.csv"}, {"contents", "data"}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a cancel logs nothing";
  EXPECT_TRUE(answer.get().appeared);
  EXPECT_TRUE(reply.resolved);
  EXPECT_EQ(reply.value, nullptr);
  EXPECT_TRUE(fs::is_empty(dir.path));

  // No dialog for a blank name.
  for (const char* blank : {"   ", "\t\u3000", "a/..", ""}) {
    reply = call(loop, "export_file", {{"filename", blank}, {"contents", "data"}});
    EXPECT_FALSE(reply.resolved);
    EXPECT_EQ(reply.value, "文件名不能为空") << blank;
  }
  EXPECT_EQ(find_dialog(), nullptr);

  // The chosen file is held open by another program: the write fails with the reason.
  const fs::path taken = dir.path / L"taken.txt";
  write_bytes(taken, "old");
  // Share mode 0 refuses every other open until the handle is closed, which gives the sharing
  // violation expected below.
  HANDLE lock = CreateFileW(taken.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  answer = answer_dialog(taken.wstring(), true);
  reply = call(loop, "export_file", {{"filename", "taken.txt"}, {"contents", "new"}});
  answer.get();
  // Has to come before read_bytes, which the lock would also refuse.
  CloseHandle(lock);
  EXPECT_FALSE(reply.resolved);
  EXPECT_EQ(reply.value, "写入失败: " + vel::win_error_text(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_bytes(taken), "old");
}

// Keeps the prefix's debug.log as it was before the test.
struct DebugLogGuard {
  fs::path path;
  // Empty when there was no log, in which case the destructor leaves none behind. Declared after
  // path because its initialiser reads that file.
  std::optional<std::string> before;
  explicit DebugLogGuard(shell::App& app) : path(*storage::app_data_folder(app) / L"debug.log"), before(read_bytes(path)) {}
  ~DebugLogGuard() {
    // The error code keeps remove from throwing; an exception leaving a destructor would end the
    // whole test run.
    std::error_code ec;
    fs::remove(path, ec);
    if (before) write_bytes(path, *before);
  }
};

TEST(DevLog, LinesGoToStandardErrorAndDebugLog) {
  testing_support::LoopThread loop;
  DebugLogGuard guard(*loop.app);
  write_bytes(guard.path, "earlier line\n");

  // An empty message still gives a bare line end, an inner line break is kept, and "{} %s" shows
  // that the message is not used as a format string.
  const std::string lines[] = {"[update] 检查更新：已是最新", "", "第一行\n第二行", "no prefix added {} %s"};
  std::string expected;
  for (const auto& msg : lines) {
    testing::internal::CaptureStderr();
    const auto reply = call(loop, "dev_log", {{"msg", msg}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), msg + "\n");
    EXPECT_TRUE(reply.resolved);
    EXPECT_EQ(reply.value, nullptr);
    expected += msg + "\n";
  }
  EXPECT_EQ(read_bytes(guard.path), "earlier line\n" + expected) << "appended, never truncated";

  // Held open by a program that shares nothing: the line still reaches standard error.
  {
    HANDLE lock = CreateFileW(guard.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    testing::internal::CaptureStderr();
    const auto reply = call(loop, "dev_log", {{"msg", "[x] still logged"}});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[x] still logged\n");
    EXPECT_TRUE(reply.resolved);
    CloseHandle(lock);
  }
  // The expected text lacks the "[x]" line: what could not be written while the file was locked is
  // not added later.
  EXPECT_EQ(read_bytes(guard.path), "earlier line\n" + expected);

  // A deleted log is created again by the next line.
  fs::remove(guard.path);
  call(loop, "dev_log", {{"msg", "after delete"}});
  EXPECT_EQ(read_bytes(guard.path), "after delete\n");

  // The text must come under "msg"; without that key the command is rejected.
  EXPECT_FALSE(call(loop, "dev_log", {{"text", "wrong key"}}).resolved);
}

}  // namespace
