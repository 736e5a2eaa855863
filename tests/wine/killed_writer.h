// A writer program started and killed in the middle of its saves, for the tests of files that
// must survive that.
#pragma once
#include <windows.h>

#include <filesystem>
#include <string>

namespace testing_support {

struct KilledWriter {
  bool started = false;
  DWORD start_error = 0;  // when not started
  DWORD exit_code = 0;    // 9 when it was still running at the kill
};

// Starts `exe` with `args` without a console (under Wine a console of its own comes with a
// conhost.exe that can outlive the killed writer and keep the test's output open), lets it run
// `run_ms`, kills it with exit code 9 and waits for it to end. Under load Wine now and then
// refuses a start right after the previous writer was killed: a refused start is tried again,
// three times in all.
inline KilledWriter run_and_kill(const std::filesystem::path& exe, const std::wstring& args, DWORD run_ms) {
  KilledWriter result;
  std::wstring cmd = L"\"" + exe.wstring() + L"\" " + args;
  STARTUPINFOW si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  for (int attempt = 0; attempt < 3 && !result.started; ++attempt) {
    if (attempt > 0) Sleep(200);
    result.started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                                    nullptr, &si, &pi) != FALSE;
    if (!result.started) result.start_error = GetLastError();
  }
  if (!result.started) return result;
  Sleep(run_ms);
  TerminateProcess(pi.hProcess, 9);
  WaitForSingleObject(pi.hProcess, 5000);
  GetExitCodeProcess(pi.hProcess, &result.exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

}  // namespace testing_support
