// Starting detached threads under the two policies, through a launcher tests can replace.
#include "common/thread.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "common/fatal.h"

namespace vel {

namespace {

std::optional<std::string> system_launcher(std::function<void()>& body) {
  try {
    std::thread(std::move(body)).detach();
    return std::nullopt;
  } catch (const std::exception& e) {  // std::system_error, or no memory for the thread's state
    return std::string(e.what());
  }
}

std::atomic<ThreadLauncher> LAUNCHER{system_launcher};

}  // namespace

ThreadLauncher set_thread_launcher(ThreadLauncher launcher) {
  return LAUNCHER.exchange(launcher ? launcher : system_launcher);
}

void start_detached(std::string_view what, std::function<void()> body) {
  if (std::optional<std::string> error = LAUNCHER.load()(body))
    fatal("unable to start the " + std::string(what) + " thread", *error);
}

bool try_start_detached(std::function<void()> body) { return !LAUNCHER.load()(body); }

}  // namespace vel
