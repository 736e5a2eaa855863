// The raised flag and its waiting thread on Windows: a wait on the flag's own address, which
// Wine keeps inside the process; its condition variables cost a wineserver round trip a wait.
#include <windows.h>

#include "common/signal.h"

namespace vel {

void Signal::raise() {
  raised_.store(true);
  WakeByAddressAll(&raised_);
}

void Signal::wait_for(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool unraised = false;
  while (!raised_.load()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    WaitOnAddress(&raised_, &unraised, sizeof(unraised), static_cast<DWORD>(left.count()));
  }
}

}  // namespace vel
