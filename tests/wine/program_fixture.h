// The real program started as a child process with its standard error in a file, and the local
// session file it reads at start-up.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "wine/capture.h"

namespace testing_support {

// A Unix path of the build as a Windows path.
inline std::wstring windows_path(const char* unix_path) {
  std::wstring p = L"Z:";
  for (const char* c = unix_path; *c; ++c) p.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  return p;
}

// The program's .exe.
inline std::wstring program_path() { return windows_path(VEL_PROGRAM_PATH); }

// auth.json in the roaming application-data folder, which the program reads at start-up.
inline std::filesystem::path session_file() {
  PWSTR raw = nullptr;
  SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  std::filesystem::path dir(raw ? raw : L"");
  CoTaskMemFree(raw);
  return dir / L"com.velmarinth.desktop" / L"auth.json";
}

struct InstanceRun {
  std::filesystem::path err_path = temp_file(L"prg");
  PROCESS_INFORMATION pi{};
  bool started = false;

  explicit InstanceRun(std::wstring exe = program_path(), std::wstring args = L"") {
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = err;
    si.hStdError = err;
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
    started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(err);
  }
  std::string err_text() const { return read_shared(err_path); }
  bool wait_for(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    return wait_until([&] { return err_text().find(part) != std::string::npos; }, timeout);
  }
  // The exit code, or nullopt when the program still runs after `timeout`.
  std::optional<DWORD> wait_exit(DWORD timeout_ms = 15000) const {
    if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  ~InstanceRun() {
    if (!started) return;
    if (!wait_exit(0)) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::error_code ec;
    std::filesystem::remove(err_path, ec);
  }
};

// Top-level windows of `cls`, of one process (or of any when pid is 0).
inline std::vector<HWND> windows_of_class(const wchar_t* cls, DWORD pid = 0) {
  struct Search { const wchar_t* cls; DWORD pid; std::vector<HWND> found; } s{cls, pid, {}};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t name[128] = {};
        GetClassNameW(h, name, 128);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (wcscmp(name, s->cls) == 0 && (!s->pid || owner == s->pid)) s->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

}  // namespace testing_support
