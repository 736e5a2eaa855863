// The real clock: the calling thread sleeps, time is the steady clock.
#include "common/clock.h"

#include <thread>

namespace vel {

const Clock& real_clock() {
  static const Clock clock{
      [](Millis d) { std::this_thread::sleep_for(d); },
      [] { return std::chrono::steady_clock::now(); },
  };
  return clock;
}

}  // namespace vel
