// Whole-file reads and flushed whole-file writes: the one place the program's files are read
// and written in one piece (Windows only; the record is plain).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// The file's bytes, or the system's error text.
struct FileRead {
  std::optional<std::string> bytes;
  std::string error;
};
// Opens with every sharing mode, so a writer elsewhere does not make the read fail.
FileRead read_whole_file(const std::filesystem::path& path);
// Creates or truncates the file, writes the whole text and flushes it to the disk before the
// handle closes; 0 or the system's error code.
uint32_t write_flushed(const std::filesystem::path& path, std::string_view contents);

}  // namespace vel
