// Starts the built program as a child process with its standard error in a file, so tests can
// wait for its log lines, call its pages' channel and see how it ends.
#pragma once
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "common/win_text.h"

namespace testing_support {

// The program's path as Windows sees it (the build passes its Unix path).
inline std::wstring program_path() {
  std::wstring p = vel::wide(std::string("Z:") + VEL_PROGRAM_PATH);
  for (auto& c : p)
    if (c == L'/') c = L'\\';
  return p;
}

inline std::filesystem::path temp_dir(const std::string& name) {
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  auto dir = std::filesystem::path(buf) / ("velmarinth-" + name + "-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  return dir;
}

struct ProgramRun {
  PROCESS_INFORMATION pi{};
  std::filesystem::path err_file;
  std::filesystem::path pages_file;

  // `env` overrides the inherited environment; a value of nullopt removes the variable.
  bool start(const std::map<std::wstring, std::optional<std::wstring>>& env, const std::string& tag) {
    const auto dir = temp_dir(tag);
    err_file = dir / "stderr.txt";
    pages_file = dir / "pages.txt";
    std::filesystem::remove(err_file);
    std::filesystem::remove(pages_file);

    std::map<std::wstring, std::wstring> vars;
    if (wchar_t* block = GetEnvironmentStringsW()) {
      for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
        std::wstring kv(p);
        const auto eq = kv.find(L'=', 1);
        if (eq != std::wstring::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
      }
      FreeEnvironmentStringsW(block);
    }
    vars[L"VELMARINTH_PAGE_OPENER"] = L"record:" + pages_file.wstring();
    for (const auto& [k, v] : env) {
      if (v) vars[k] = *v;
      else vars.erase(k);
    }
    std::wstring block;
    for (const auto& [k, v] : vars) block += k + L"=" + v + L'\0';
    block += L'\0';

    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOW si{sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = err;
    si.hStdOutput = err;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring cmd = L"\"" + program_path() + L"\"";
    const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                   block.data(), nullptr, &si, &pi);
    CloseHandle(err);
    return ok != FALSE;
  }

  static std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string log() const { return read_all(err_file); }
  std::string pages() const { return read_all(pages_file); }

  // Waits until the log holds `text`; false after `limit`.
  bool wait_for_log(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The recorded page address of window `label`, once the program has opened it.
  std::optional<std::string> page_url(const std::string& label, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      std::istringstream lines(pages());
      std::string line;
      while (std::getline(lines, line))
        if (line.starts_with(label + "\t")) return line.substr(label.size() + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  // The exit code, or nullopt when the program is still running after `limit`.
  std::optional<DWORD> wait_exit(std::chrono::milliseconds limit) const {
    if (WaitForSingleObject(pi.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
  ~ProgramRun() {
    if (pi.hProcess) {
      if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
      }
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
};

// Removes the session file the program would restore, so a start goes to the log-in window.
inline void forget_saved_session() {
  wchar_t buf[MAX_PATH];
  if (GetEnvironmentVariableW(L"APPDATA", buf, MAX_PATH)) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(buf) / "com.velmarinth.desktop" / "auth.json", ec);
  }
}

}  // namespace testing_support
