// The clock every pause of the chat-window bridge goes through; tests hand in one that never
// sleeps and records what was asked of it.
#pragma once
#include <chrono>
#include <functional>

namespace vel {

using Millis = std::chrono::milliseconds;

struct Clock {
  std::function<void(Millis)> sleep;
  std::function<std::chrono::steady_clock::time_point()> now;
};

// Sleeps the calling thread and reads the steady clock.
const Clock& real_clock();

}  // namespace vel
