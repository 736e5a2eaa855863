// The link opener on real Win32: a checked link reaches the system's URL handler (the prefix's
// recording opener, which appends to the file VELMARINTH_URL_LOG names), a refused one starts
// nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shell/open_url.h"
#include "wine/capture.h"

namespace {

// The recorder's log as a Windows path; it names a Unix path, since the recorder runs there.
std::wstring link_log() {
  wchar_t unix_path[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"VELMARINTH_URL_LOG", unix_path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  using Fn = wchar_t*(__cdecl*)(const char*);
  const auto to_dos = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
  if (!to_dos) return {};
  const std::string narrow(unix_path, unix_path + n);
  wchar_t* dos = to_dos(narrow.c_str());
  if (!dos) return {};
  std::wstring out(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

TEST(OpenUrl, CheckedLinksReachTheOpenerRefusedOnesNothing) {
  const std::wstring log = link_log();
  ASSERT_FALSE(log.empty()) << "VELMARINTH_URL_LOG names the recorder's log (set by the test registration)";
  // A link of this run only: the log keeps the links of earlier runs.
  const std::string run = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());

  EXPECT_EQ(shell::open_url("ftp://example.com/" + run), "只支持 http/https 链接");
  EXPECT_EQ(shell::open_url("https://example.com/" + run + " b"), "链接包含非法字符");
  EXPECT_EQ(shell::open_url("https://example.com/" + run + "\" & calc"), "链接包含非法字符");
  const std::string link = "https://example.com/help?from=native&run=" + run;
  EXPECT_EQ(shell::open_url("  " + link + " \t"), std::nullopt);

  std::string opened;
  EXPECT_TRUE(testing_support::wait_until([&] {
    opened = testing_support::read_shared(log);
    return opened.find(link + "\n") != std::string::npos;
  }, std::chrono::seconds(20))) << opened;
  // Only the checked link of this run reached the opener, trimmed and whole.
  EXPECT_EQ(testing_support::count_of(opened, run), 1u) << opened;
}

}  // namespace
