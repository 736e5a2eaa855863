// Whole-file read and flushed write over CreateFileW.
#include "common/file.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "common/handle_win.h"
#include "common/text_win.h"

namespace vel {

namespace {

// Reads and writes whole files in pieces through Win32 handles that close on every return. Writes
// first ask room_for how much may go to disk, which lets a test simulate a full one. That fault is
// shared by the whole process, so this lock guards each access to it.
std::mutex g_fault_lock;
std::optional<WriteFault> g_fault;

// How much of `want` bytes the disk takes now: all of it, or what room a test left (then
// `error` is what the write fails with).
DWORD room_for(DWORD want, DWORD& error) {
  std::lock_guard g(g_fault_lock);
  if (!g_fault) return want;
  const DWORD put = static_cast<DWORD>(std::min<uint64_t>(want, g_fault->room));
  // Room is used up across writes and files: with 10 left and 25 wanted, 10 go through, `error` is
  // set and later writes get nothing.
  g_fault->room -= put;
  if (put < want) error = g_fault->error;
  return put;
}

}  // namespace

void set_write_fault(std::optional<WriteFault> fault) {
  std::lock_guard g(g_fault_lock);
  g_fault = fault;
}

FileRead read_whole_file(const std::filesystem::path& path, uint64_t most) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {std::nullopt, win_error_text(GetLastError())};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return {std::nullopt, win_error_text(GetLastError())};
  if (static_cast<uint64_t>(size.QuadPart) > most) return {std::nullopt, {}, true};
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    // ReadFile counts in a DWORD, so large files go in pieces of at most 1 GiB.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr))
      return {std::nullopt, win_error_text(GetLastError())};
    if (got == 0) break;  // the file shrank meanwhile
    done += got;
  }
  // Drops the zero filler left when the file turned out shorter than its size at opening.
  bytes.resize(done);
  return {std::move(bytes), {}};
}

uint32_t write_flushed(const std::filesystem::path& path, std::string_view contents) {
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  size_t done = 0;
  while (done < contents.size()) {
    DWORD refused = ERROR_SUCCESS;
    const DWORD want = room_for(static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 30)), refused);
    DWORD put = 0;
    // With no room at all the write is skipped and `put` stays 0; the refusal is returned only
    // after the permitted part is on its way.
    if (want > 0 && !WriteFile(file.get(), contents.data() + done, want, &put, nullptr)) return GetLastError();
    done += put;
    if (refused != ERROR_SUCCESS) return refused;
  }
  // Success is reported only once the flush has worked, so a failure here counts as a failed
  // write.
  if (!FlushFileBuffers(file.get())) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace vel
