// The real program started as a child process with its standard error in a file, and the local
// session file it reads at start-up.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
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

// A file of the program's own folder in the roaming application-data folder.
inline std::filesystem::path app_data_file(const std::filesystem::path& name) {
  PWSTR raw = nullptr;
  SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
  std::filesystem::path dir(raw ? raw : L"");
  CoTaskMemFree(raw);
  return dir / L"com.velmarinth.desktop" / name;
}

// auth.json there, which the program reads at start-up.
inline std::filesystem::path session_file() { return app_data_file(L"auth.json"); }

// Changes to the inherited environment of a child: a value of nullopt removes the variable.
using EnvOverrides = std::map<std::wstring, std::optional<std::wstring>>;

// The inherited environment with `env` applied, as a CreateProcess block.
inline std::wstring environment_block(const EnvOverrides& env) {
  std::map<std::wstring, std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring kv(p);
      const auto eq = kv.find(L'=', 1);
      if (eq != std::wstring::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [k, v] : env) {
    if (v) vars[k] = *v;
    else vars.erase(k);
  }
  std::wstring out;
  for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
  out += L'\0';
  return out;
}

// Started at construction. The program's page addresses are recorded in `pages_path`
// (its page opener writes "label<TAB>address" lines there) unless `env` says otherwise.
struct ProgramRun {
  std::filesystem::path err_path = temp_file(L"prg");
  std::filesystem::path pages_path = temp_file(L"pgs");
  PROCESS_INFORMATION pi{};
  bool started = false;

  explicit ProgramRun(std::wstring exe = program_path(), std::wstring args = L"") : ProgramRun(EnvOverrides{}, exe, args) {}
  explicit ProgramRun(const EnvOverrides& env, std::wstring exe = program_path(), std::wstring args = L"") {
    EnvOverrides with_pages{{L"VELMARINTH_PAGE_OPENER", L"record:" + pages_path.wstring()}};
    for (const auto& [k, v] : env) with_pages[k] = v;
    std::wstring block = environment_block(with_pages);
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
    started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                             block.data(), nullptr, &si, &pi);
    CloseHandle(err);
  }
  std::string err_text() const { return read_shared(err_path); }
  bool wait_for(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    return wait_until([&] { return err_text().find(part) != std::string::npos; }, timeout);
  }
  // The recorded page address of window `label`, once the program has opened it.
  std::optional<std::string> page_url(const std::string& label,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(15)) const {
    std::optional<std::string> url;
    wait_until([&] {
      std::istringstream lines(read_shared(pages_path));
      for (std::string line; std::getline(lines, line);)
        if (line.starts_with(label + "\t")) url = line.substr(label.size() + 1);
      return url.has_value();
    }, timeout);
    return url;
  }
  // The exit code, or nullopt when the program still runs after `timeout`.
  std::optional<DWORD> wait_exit(DWORD timeout_ms = 15000) const {
    if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  ~ProgramRun() {
    if (!started) return;
    if (!wait_exit(0)) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::error_code ec;
    std::filesystem::remove(err_path, ec);
    std::filesystem::remove(pages_path, ec);
  }
};

// Removes the session file the program would restore, so a start goes to the log-in window.
inline void forget_saved_session() {
  std::error_code ec;
  std::filesystem::remove(session_file(), ec);
}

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
