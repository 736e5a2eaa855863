// A flag one thread raises and another takes, which a thread waiting for it hears at once.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vel {

class Signal {
 public:
  // Sets the flag and wakes a waiting thread.
  void raise();
  // The flag's value, cleared.
  bool take() { return raised_.exchange(false); }
  bool raised() const { return raised_.load(); }
  // Returns when the flag is set or `timeout` has passed, leaving the flag as it is.
  void wait_for(std::chrono::milliseconds timeout);

 private:
  std::atomic<bool> raised_{false};
  // The condition variable's pair; the Windows build waits on the flag itself.
  std::mutex lock_;
  std::condition_variable changed_;
};

}  // namespace vel
