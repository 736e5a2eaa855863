// The device identifier from this machine's management tool, run for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "shell/commands.h"
#include "app/device_id_win.h"
#include "common/process_list.h"
#include "common/sha256.h"
#include "wine/capture.h"

namespace {

namespace fs = std::filesystem;

bool is_lower_hex_64(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceId, RealRunIsStable) {
  shell::CommandContext ctx;
  auto first = shell::dispatch_in(app::device_command_rows(), ctx, {"get_device_fingerprint", nlohmann::json::object(), "login"});
  ASSERT_TRUE(first && first->resolved) << (first ? first->value.dump() : "not handled");
  const std::string id = first->value.get<std::string>();
  EXPECT_TRUE(is_lower_hex_64(id)) << id;
  EXPECT_EQ(app::device_fingerprint(), id) << "two calls give the same identifier";
  // Wine's board reports "None" and its disk "WINEHDISK"; the processor id comes from the host.
  wchar_t sys[MAX_PATH];
  GetSystemDirectoryW(sys, MAX_PATH);
  const auto cpu = app::run_tool_output(std::wstring(sys) + L"\\wbem\\wmic.exe", {"cpu", "get", "processorid"});
  ASSERT_TRUE(cpu.has_value());
  const auto cpu_text = app::decode_tool_output(*cpu);
  ASSERT_TRUE(cpu_text.has_value()) << "the tool's UTF-16 output must decode";
  const auto cpu_value = app::source_value(app::HardwareSource::Processor, *cpu_text);
  ASSERT_TRUE(cpu_value.has_value());
  EXPECT_EQ(id, vel::sha256_hex("None|WINEHDISK|" + *cpu_value));
}

TEST(DeviceId, ToolIsNeverTakenFromTheSearchPath) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const fs::path planted_src = fs::path(self).parent_path() / VEL_PLANTED_TOOL_EXE;
  const testing_support::TempDir planted_dir("vel-planted");
  const fs::path& dir = planted_dir.path;
  fs::copy_file(planted_src, dir / L"wmic.exe", fs::copy_options::overwrite_existing);

  // The planted tool works when asked for by name ...
  const auto planted = app::run_tool_output((dir / L"wmic.exe").wstring(), {"cpu", "get", "processorid"});
  ASSERT_TRUE(planted.has_value());
  EXPECT_EQ(app::source_value(app::HardwareSource::Disk, app::decode_tool_output(*planted).value_or("")), "PLANTED");

  // ... but sitting in the working folder and first on the search path it is not used.
  wchar_t old_dir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old_dir);
  std::wstring old_path(32767, L'\0');
  old_path.resize(GetEnvironmentVariableW(L"PATH", old_path.data(), 32767));
  SetCurrentDirectoryW(dir.c_str());
  SetEnvironmentVariableW(L"PATH", (dir.wstring() + L";" + old_path).c_str());
  const auto id = app::device_fingerprint();
  SetEnvironmentVariableW(L"PATH", old_path.c_str());
  SetCurrentDirectoryW(old_dir);

  ASSERT_TRUE(id.has_value());
  EXPECT_NE(*id, vel::sha256_hex("PLANTED|PLANTED|PLANTED"));
  EXPECT_EQ(*id, app::device_fingerprint());
}

// Sets an environment variable for the life of the value; child processes inherit it.
struct ScopedVariable {
  const wchar_t* name;
  explicit ScopedVariable(const wchar_t* n, const wchar_t* value) : name(n) { SetEnvironmentVariableW(name, value); }
  ~ScopedVariable() { SetEnvironmentVariableW(name, nullptr); }
};

bool process_named(const std::string& exe_name) {
  for (const auto& p : vel::list_processes())
    if (_stricmp(p.exe_name.c_str(), exe_name.c_str()) == 0) return true;
  return false;
}

TEST(DeviceId, AHungToolIsEndedAndItsSourceSkipped) {
  using namespace std::chrono_literals;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const testing_support::TempDir dir("vel-hung-tool");
  const fs::path exe = dir.path / L"hung_wmic.exe";
  fs::copy_file(fs::path(self).parent_path() / VEL_PLANTED_TOOL_EXE, exe);
  // The disk query prints its header and then never ends.
  ScopedVariable hang(L"VEL_PLANTED_TOOL_HANG", L"diskdrive");

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(app::run_tool_output(exe.wstring(), {"diskdrive", "get", "serialnumber"}, 500ms), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(process_named("hung_wmic.exe")) << "the hung run is killed, not left behind";

  // Within one identifier: the hung source counts as failed, the others still count.
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(app::device_fingerprint(exe.wstring(), 500ms), vel::sha256_hex("PLANTED|PLANTED"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(process_named("hung_wmic.exe"));
}

TEST(DeviceId, MissingToolYieldsNothing) {
  EXPECT_EQ(app::run_tool_output(L"C:\\no\\such\\wmic.exe", {"cpu", "get", "processorid"}), std::nullopt);
  EXPECT_EQ(app::run_tool_output(L"", {"cpu", "get", "processorid"}), std::nullopt);
}

}  // namespace
