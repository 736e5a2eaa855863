// The clock every pause of the chat-window bridge goes through; tests hand in one that never
// sleeps and records what was asked of it.
#pragma once
#include <chrono>
#include <functional>

#include "common/signal.h"

namespace vel {

using Millis = std::chrono::milliseconds;

struct Clock {
  std::function<void(Millis)> sleep;
  std::function<std::chrono::steady_clock::time_point()> now;
  // A pause that ends early when the signal is raised; a clock without it pauses the whole time.
  std::function<void(Millis, Signal&)> wait;
};

// Pauses through `clock`: its wait when it has one, else its sleep.
void pause_unless_raised(const Clock& clock, Millis d, Signal& signal);

// Sleeps the calling thread and reads the steady clock.
const Clock& real_clock();

}  // namespace vel
