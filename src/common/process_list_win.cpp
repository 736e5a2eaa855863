// The process snapshot through Toolhelp.
#include <windows.h>
#include <tlhelp32.h>

#include "common/process_list.h"
#include "common/handle_win.h"
#include "common/text_win.h"

namespace vel {

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> list;
  vel::UniqueFileHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return list;
  PROCESSENTRY32W e{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  e.dwSize = sizeof(e);
  // One record is refilled on each turn, so the name is converted before the next call. A failing
  // first call leaves the list empty.
  for (BOOL ok = Process32FirstW(snap.get(), &e); ok; ok = Process32NextW(snap.get(), &e))
    list.push_back({e.th32ProcessID, vel::narrow(e.szExeFile), e.th32ParentProcessID});
  return list;
}

}  // namespace vel
