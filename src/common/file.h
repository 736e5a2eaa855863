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
  bool too_large = false;  // larger than the reader's bound: nothing was read
};
// Opens with every sharing mode, so a writer elsewhere does not make the read fail. A file
// larger than `most` bytes is not read (no bytes, `too_large`); one that grows meanwhile is read
// only as far as it reached when it was opened.
FileRead read_whole_file(const std::filesystem::path& path, uint64_t most = UINT64_MAX);
// Creates or truncates the file, writes the whole text and flushes it to the disk before the
// handle closes; 0 or the system's error code. A failed write leaves what it wrote so far.
uint32_t write_flushed(const std::filesystem::path& path, std::string_view contents);

// Tests: the disk as it fills up. From now on the writes above put `room` more bytes on the disk
// in all, then fail with `error` (say, ERROR_DISK_FULL); nullopt makes room again.
struct WriteFault {
  uint64_t room = 0;
  uint32_t error = 0;
};
void set_write_fault(std::optional<WriteFault> fault);

}  // namespace vel
