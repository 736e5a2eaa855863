// OWN_PID: GetCurrentProcessId on first use, kept for the run.
#include <windows.h>

#include "common/own_pid.h"

namespace vel {

uint32_t OWN_PID() {
  static const uint32_t pid = GetCurrentProcessId();
  return pid;
}

}  // namespace vel
