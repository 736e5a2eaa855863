// Starting detached threads under the two policies, through a launcher tests can replace.
#include "common/thread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#ifdef _WIN32
#include <process.h>
#endif

#include "common/fatal.h"

namespace vel {

namespace {

#ifdef _WIN32
// On Windows the runtime's own detached thread, which closes its handle when it ends. The thread
// library's detach races with a thread that has already ended: it may close or reuse the state
// of another thread, so that a join elsewhere fails or hangs, and the program starts many such
// short jobs.
void __cdecl run_body(void* param) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(param));
  (*body)();
}

std::optional<std::string> system_launcher(std::function<void()>& body) {
  auto* owned = new (std::nothrow) std::function<void()>(std::move(body));
  if (!owned) return std::string("no memory for the thread's state");
  if (_beginthread(run_body, 0, owned) == static_cast<uintptr_t>(-1)) {
    const int error = errno;
    body = std::move(*owned);  // nothing ran: the body stays the caller's
    delete owned;
    return std::string(std::strerror(error));
  }
  return std::nullopt;
}
#else
std::optional<std::string> system_launcher(std::function<void()>& body) {
  try {
    std::thread(std::move(body)).detach();
    return std::nullopt;
  } catch (const std::exception& e) {  // std::system_error, or no memory for the thread's state
    return std::string(e.what());
  }
}
#endif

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
