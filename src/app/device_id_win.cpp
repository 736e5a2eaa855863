// Runs the system's management tool once per hardware source and hashes what it reports.
#include <windows.h>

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

}  // namespace

std::optional<std::string> run_tool_output(const std::wstring& exe, const std::array<const char*, 3>& args) {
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
  vel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  // Without our copy of the write end the read below ends when the child closes its output.
  out_write.reset();
  in_read.reset();

  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(out_read.get(), buf, sizeof(buf), &got, nullptr) && got > 0) bytes.append(buf, got);
  WaitForSingleObject(process.get(), INFINITE);
  return bytes;
}

std::optional<std::string> device_fingerprint() {
  const std::wstring exe = tool_path();
  std::vector<std::optional<std::string>> outputs;
  for (const auto& q : kHardwareSources) outputs.push_back(run_tool_output(exe, q.args));
  return fingerprint_from_outputs(outputs);
}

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
