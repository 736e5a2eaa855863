// Memory reclaim on real Win32: a pass trims the own process and the web-view processes it
// started, and the program takes its pace and debug output from the environment.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/memory_reclaim.h"
#include "wine/program_fixture.h"

namespace {

using namespace testing_support;

TEST(MemoryReclaim, TrimsItsOwnProcessAndTheWebViewItStarted) {
  const app::TrimResult alone = app::trim_working_sets();
  EXPECT_EQ(alone.count, 1u);
  EXPECT_GT(alone.before, 0u);

  // A web-view process of ours: a child with the runtime's file name.
  const std::filesystem::path dir = temp_file(L"wv").replace_extension(".d");
  std::filesystem::create_directories(dir);
  const std::filesystem::path webview = dir / L"msedgewebview2.exe";
  std::filesystem::copy_file(windows_path(VEL_SCENE_PATH), webview);
  {
    ProgramRun child(webview.wstring(), L"wait 20");
    ASSERT_TRUE(child.started);
    Sleep(200);
    const app::TrimResult with_child = app::trim_working_sets();
    EXPECT_EQ(with_child.count, 2u);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(MemoryReclaim, ProgramTakesItsSettingsFromTheEnvironment) {
  std::error_code ec;
  std::filesystem::remove(session_file(), ec);
  SetEnvironmentVariableW(L"VELMARINTH_TRIM_INTERVAL_MS", L" +250 ");
  SetEnvironmentVariableW(L"VELMARINTH_TRIM_DEBUG", L" 1 ");
  ProgramRun program;
  SetEnvironmentVariableW(L"VELMARINTH_TRIM_INTERVAL_MS", nullptr);
  SetEnvironmentVariableW(L"VELMARINTH_TRIM_DEBUG", nullptr);
  ASSERT_TRUE(program.started);
  EXPECT_TRUE(program.wait_for("[mem] 内存回收线程已启动（每 250ms 检查；")) << program.err_text();
  // Decision lines come at the quick pace: several within two seconds.
  EXPECT_TRUE(wait_until([&] { return count_of(program.err_text(), "[mem] ") >= 4; }, std::chrono::seconds(3)))
      << program.err_text();
}

}  // namespace
