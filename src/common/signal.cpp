// The raised flag and its waiting thread, through the standard library's condition variable.
// The Windows build has its own in signal_win.cpp.
#include "common/signal.h"

#ifndef _WIN32
namespace vel {

void Signal::raise() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    raised_.store(true);
  }
  changed_.notify_all();
}

void Signal::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait_for(hold, timeout, [this] { return raised_.load(); });
}

}  // namespace vel
#endif
