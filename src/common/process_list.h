// The running processes as plain records, and the one Win32 reader of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct ProcessEntry {
  uint32_t pid = 0;
  std::string exe_name;  // as the process list gives it, e.g. "WeChat.exe"
  uint32_t parent = 0;   // the parent's id at the parent's start; it may have ended since
};

// Every process of the system's process snapshot (empty when none can be taken). Windows only.
std::vector<ProcessEntry> list_processes();

}  // namespace vel
