// Test helpers: this process's standard error captured into a file, and polling waits.
#pragma once
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace testing_support {

// Waits until `done()` holds, polling every 20 ms; false after `timeout`.
template <typename F>
bool wait_until(F done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::filesystem::path temp_file(const wchar_t* prefix) {
  wchar_t dir[MAX_PATH] = {}, name[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, prefix, 0, name);
  return name;
}

// A fresh folder under the temporary folder, removed with everything in it when this goes.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& prefix) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path = std::filesystem::path(base) /
           (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()));
    std::filesystem::create_directories(path);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Reads a file that another process may still be writing.
inline std::string read_shared(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof(buf), &got, nullptr) && got) text.append(buf, got);
  CloseHandle(h);
  return text;
}

inline size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// While alive, this process's standard error goes to a file of its own.
struct StderrCapture {
  std::filesystem::path path = temp_file(L"err");
  int saved = -1;

  StderrCapture() {
    std::fflush(stderr);
    saved = _dup(_fileno(stderr));
    FILE* f = _wfopen(path.c_str(), L"wb");
    _dup2(_fileno(f), _fileno(stderr));
    std::fclose(f);
  }
  std::string text() const {
    std::fflush(stderr);
    return read_shared(path);
  }
  bool wait_for(const std::string& part, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    return wait_until([&] { return text().find(part) != std::string::npos; }, timeout);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

}  // namespace testing_support
