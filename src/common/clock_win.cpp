// The real clock on Windows: the calling thread sleeps in Sleep, time is the steady clock.
#include <windows.h>

#include "common/clock.h"

namespace vel {

// Sleep, not std::this_thread::sleep_for: threads started through the C++ library sleep there
// in a wait on an event, which under Wine is a round trip to the wineserver for every pause.
// The docking loop pauses 125 times a second, so its pauses are the one thing it does all day.
const Clock& real_clock() {
  static const Clock clock{
      [](Millis d) { Sleep(d.count() > 0 ? static_cast<DWORD>(d.count()) : 0); },
      [] { return std::chrono::steady_clock::now(); },
      [](Millis d, Signal& signal) { signal.wait_for(d); },
  };
  return clock;
}

}  // namespace vel
