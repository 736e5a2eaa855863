// The real clock: the calling thread sleeps, time is the steady clock.
#include "chatwin/clock.h"

#include <thread>

namespace chatwin {

const Clock& real_clock() {
  static const Clock clock{
      [](Millis d) { std::this_thread::sleep_for(d); },
      [] { return std::chrono::steady_clock::now(); },
  };
  return clock;
}

}  // namespace chatwin
