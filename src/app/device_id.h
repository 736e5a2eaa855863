// The device identifier: SHA-256 over the hardware serial numbers the management tool reports.
#pragma once
#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

enum class HardwareSource { Board, Disk, Processor };

struct SourceQuery {
  HardwareSource source;
  std::array<const char*, 3> args;  // the tool's three arguments
};

// The sources in the order their values are joined.
inline constexpr SourceQuery kHardwareSources[] = {
    {HardwareSource::Board, {"baseboard", "get", "serialnumber"}},
    {HardwareSource::Disk, {"diskdrive", "get", "serialnumber"}},
    {HardwareSource::Processor, {"cpu", "get", "processorid"}},
};

inline constexpr const char* kNoHardwareInfo = "无法获取设备硬件信息";

// How long one run of the tool may take. The command runs on the event loop, so a tool stuck on
// a query must not hold it longer: the run is ended and its source yields nothing.
inline constexpr std::chrono::milliseconds kToolRunLimit{10000};

// The tool's output as text: UTF-16LE when it starts with that byte-order mark (the tool writes
// so into a pipe), UTF-8 otherwise; none when the bytes are not well-formed in that encoding.
std::optional<std::string> decode_tool_output(std::string_view bytes);
// The value under the column header, trimmed; none when it is empty or, for the board, the
// makers' filler text.
std::optional<std::string> source_value(HardwareSource source, std::string_view text);
// One raw output per source, in order (none when the tool did not start): the identifier, or
// none when no source gave a value.
std::optional<std::string> fingerprint_from_outputs(std::span<const std::optional<std::string>> outputs);

}  // namespace app
