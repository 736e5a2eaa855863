// A desktop of stand-in chat programs for the Wine tests and the benchmark: copies of
// fake_chat.exe under chat and non-chat names in a temporary folder, started from there; a
// window of the test process with an input box on a thread of its own (what has the focus when
// nobody asked for the chat window); and the clipboard read back.
#pragma once
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "wine/capture.h"

namespace chat_lab {

namespace fs = std::filesystem;

inline fs::path module_dir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

inline std::wstring wide(std::string_view s) {
  std::u16string u = vel::utf8_to_utf16(s);
  return std::wstring(u.begin(), u.end());
}

inline std::string utf8(std::wstring_view w) {
  return vel::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// Polls until `done` holds or the time is up; true when it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(5);
  }
  return true;
}

// What a fake chat program has received.
struct Report {
  HWND hwnd = nullptr;
  int enters = 0;
  std::string text;  // the input box now
  std::string sent;  // the input box when Enter was last pressed
  int64_t changed = 0;  // QueryPerformanceCounter at the last change of the box
  int64_t entered = 0;  // ... and at the last Enter
};

inline std::optional<Report> read_report(const fs::path& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string body(64 * 1024, '\0');
  DWORD got = 0;
  const BOOL ok = ReadFile(f, body.data(), static_cast<DWORD>(body.size()), &got, nullptr);
  CloseHandle(f);
  if (!ok) return std::nullopt;
  body.resize(got);
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  Report r;
  r.hwnd = reinterpret_cast<HWND>(j["hwnd"].get<uintptr_t>());
  r.enters = j["enters"];
  r.text = j["text"];
  r.sent = j["sent"];
  r.changed = j["changed"];
  r.entered = j["entered"];
  return r;
}

struct FakeOptions {
  std::wstring exe = L"WeChat.exe";
  std::wstring title = L"微信";
  std::wstring cls = L"FakeChatWindow";
  int x = 100, y = 100, w = 800, h = 600;
  std::wstring state = L"normal";  // normal, hidden, minimized, maximized
  HWND yield_to = nullptr;
  bool hang = false;  // stops answering messages once its window is up
};

// One running fake; ended when this goes.
struct FakeChat {
  PROCESS_INFORMATION process{};
  fs::path report_path;
  HWND hwnd = nullptr;

  DWORD pid() const { return process.dwProcessId; }
  Report report() const { return read_report(report_path).value_or(Report{}); }
  // Waits until the report satisfies `done`; returns the last report read.
  Report wait_for(const std::function<bool(const Report&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    Report last;
    wait_until([&] { last = report(); return done(last); }, limit);
    return last;
  }

  // Ends the process (closing its active window would cost Wine two seconds here).
  void end() {
    if (!process.hProcess) return;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    process = {};
  }
  ~FakeChat() { end(); }
};

class Lab {
 public:
  explicit Lab(fs::path fake_exe = module_dir() / L"fake_chat.exe") : fake_exe_(std::move(fake_exe)) {
    // The fakes end with the test process even when it dies before the destructor runs;
    // otherwise they would hold its output pipe open.
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  ~Lab() {
    fakes_.clear();
    CloseHandle(job_);
  }
  Lab(const Lab&) = delete;
  Lab& operator=(const Lab&) = delete;

  // Starts a copy of the fake under the option's exe name and waits for its window.
  FakeChat* start(const FakeOptions& o) {
    const fs::path exe = temp_.path / o.exe;
    std::error_code ec;
    if (!fs::exists(exe)) fs::copy_file(fake_exe_, exe, ec);
    auto fake = std::make_unique<FakeChat>();
    fake->report_path = temp_.path / (L"report-" + std::to_wstring(++started_) + L".json");
    std::wstring cmd = L"\"" + exe.wstring() + L"\" \"--out=" + fake->report_path.wstring() + L"\" \"--title=" +
                       o.title + L"\" \"--class=" + o.cls + L"\" --x=" + std::to_wstring(o.x) + L" --y=" +
                       std::to_wstring(o.y) + L" --w=" + std::to_wstring(o.w) + L" --h=" + std::to_wstring(o.h) +
                       L" --state=" + o.state;
    if (o.hang) cmd += L" --hang=1";
    if (o.yield_to) {
      wchar_t hex[32];
      swprintf(hex, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(o.yield_to)));
      cmd += L" --yield-to=" + std::wstring(hex);
    }
    STARTUPINFOW si{sizeof si};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, temp_.path.c_str(),
                        &si, &fake->process))
      return nullptr;
    AssignProcessToJobObject(job_, fake->process.hProcess);
    ResumeThread(fake->process.hThread);
    const Report first = fake->wait_for([](const Report& r) { return r.hwnd != nullptr; });
    fake->hwnd = first.hwnd;
    if (!fake->hwnd) return nullptr;
    fakes_.push_back(std::move(fake));
    return fakes_.back().get();
  }

  const fs::path& dir() const { return temp_.path; }

 private:
  fs::path fake_exe_;
  testing_support::TempDir temp_{"vel-chat"};  // removed after the fakes have ended
  HANDLE job_ = nullptr;
  int started_ = 0;
  std::vector<std::unique_ptr<FakeChat>> fakes_;
};

// A window of the calling process with an input box, run by a thread of its own so it answers
// activation while the test thread sleeps inside a paste. One per process, never destroyed:
// destroying the active window costs Wine two seconds here, and the process's end removes it.
class Decoy {
 public:
  static Decoy& get() {
    static Decoy* decoy = new Decoy();
    return *decoy;
  }

  HWND hwnd() const { return hwnd_; }
  // Empties its box and makes it the foreground window; true once it is.
  bool bring_to_front() const {
    SetWindowTextW(hwnd_, L"");
    SetForegroundWindow(hwnd_);
    return wait_until([&] { return GetForegroundWindow() == hwnd_; });
  }
  std::string text() const {
    wchar_t buf[1024] = {};
    GetWindowTextW(hwnd_, buf, 1024);
    return utf8(buf);
  }

 private:
  Decoy() {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread([this, ready] {
      hwnd_ = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE, 900, 500, 320, 240,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
      SetEvent(ready);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }).detach();
    WaitForSingleObject(ready, 5000);
    CloseHandle(ready);
  }

  HWND hwnd_ = nullptr;
};

inline std::optional<std::string> clipboard_text() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = utf8(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace chat_lab
