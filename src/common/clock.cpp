// The real clock: the calling thread sleeps, time is the steady clock. The Windows build has its
// own in clock_win.cpp.
#include "common/clock.h"

namespace vel {

void pause_unless_raised(const Clock& clock, Millis d, Signal& signal) {
  if (clock.wait) clock.wait(d, signal);
  else clock.sleep(d);
}

}  // namespace vel

#ifndef _WIN32
#include <thread>

namespace vel {

const Clock& real_clock() {
  static const Clock clock{
      [](Millis d) { std::this_thread::sleep_for(d); },
      [] { return std::chrono::steady_clock::now(); },
      [](Millis d, Signal& signal) { signal.wait_for(d); },
  };
  return clock;
}

}  // namespace vel
#endif
