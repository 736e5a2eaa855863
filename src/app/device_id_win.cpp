// Runs the system's management tool once per hardware source and hashes what it reports.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/device_id_win.h"
#include "common/handle_win.h"
#include "common/text_win.h"

namespace app {

namespace {

// The tool by its full path in the system folder: a wmic.exe planted in the working folder or
// on the search path is never started.
std::wstring tool_path() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\wbem\\wmic.exe";
}

// How often a running tool's output is collected, and how long a killed one may take to go.
constexpr std::chrono::milliseconds kPollSlice{20};
constexpr std::chrono::milliseconds kKillWait{2000};

// Appends what the pipe holds now, without waiting for more.
void drain_pipe(HANDLE pipe, std::string& bytes) {
  char buf[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    DWORD got = 0;
    if (!ReadFile(pipe, buf, std::min<DWORD>(available, sizeof(buf)), &got, nullptr) || got == 0) return;
    bytes.append(buf, got);
  }
}

}  // namespace

std::optional<std::string> run_tool_output(const std::wstring& exe, const std::array<const char*, 3>& args,
                                           std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (exe.empty()) return std::nullopt;
  std::wstring cmd = L"\"" + exe + L"\"";
  for (const char* a : args) cmd += L" " + vel::wide(a);

  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out_read_raw = nullptr, out_write_raw = nullptr, in_read_raw = nullptr, in_write_raw = nullptr;
  if (!CreatePipe(&out_read_raw, &out_write_raw, &inherit, 0)) return std::nullopt;
  vel::UniqueHandle out_read(out_read_raw), out_write(out_write_raw);
  if (!CreatePipe(&in_read_raw, &in_write_raw, &inherit, 0)) return std::nullopt;
  vel::UniqueHandle in_read(in_read_raw), in_write(in_write_raw);
  // Our ends stay with us; the child gets only its own ends.
  SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(in_write.get(), HANDLE_FLAG_INHERIT, 0);
  in_write.reset();  // the child's input is empty and already at its end
  // The error output is not wanted: it goes to the null device.
  vel::UniqueFileHandle null_out(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                             OPEN_EXISTING, 0, nullptr));
  if (!null_out) return std::nullopt;

  STARTUPINFOW si{sizeof(si)};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read.get();
  si.hStdOutput = out_write.get();
  si.hStdError = null_out.get();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi)) {
    return std::nullopt;
  }
  const vel::StartedProcess started = vel::adopt_started_process(pi);
  const vel::UniqueHandle& process = started.process;
  // Without our copy of the write end the read below ends when the child closes its output.
  out_write.reset();
  in_read.reset();

  // A blocking read would wait as long as the child keeps its output open, so the pipe is
  // drained of what is there while the wait for the child's end runs against the deadline.
  std::string bytes;
  for (;;) {
    drain_pipe(out_read.get(), bytes);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD slice = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, kPollSlice.count()));
    if (WaitForSingleObject(process.get(), slice) == WAIT_OBJECT_0) break;
    if (left.count() <= 0) {
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), static_cast<DWORD>(kKillWait.count()));
      return std::nullopt;
    }
  }
  drain_pipe(out_read.get(), bytes);  // what the child wrote just before it ended
  return bytes;
}

std::optional<std::string> device_fingerprint(const std::wstring& exe, std::chrono::milliseconds per_run) {
  std::vector<std::optional<std::string>> outputs;
  for (const auto& q : kHardwareSources) outputs.push_back(run_tool_output(exe, q.args, per_run));
  return fingerprint_from_outputs(outputs);
}

std::optional<std::string> device_fingerprint() { return device_fingerprint(tool_path(), kToolRunLimit); }

namespace {

shell::PageReply get_device_fingerprint_cmd(shell::CommandContext&, shell::ArgReader&) {
  auto id = device_fingerprint();
  if (!id) return shell::PageReply::reject(kNoHardwareInfo);
  return shell::PageReply::ok(*id);
}

constexpr shell::CommandRow kRows[] = {
    {"get_device_fingerprint", get_device_fingerprint_cmd},
};

}  // namespace

std::span<const shell::CommandRow> device_command_rows() { return kRows; }

}  // namespace app
