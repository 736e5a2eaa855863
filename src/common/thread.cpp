// Starting detached threads under the two policies.
#include "common/thread.h"

#include <string>
#include <system_error>
#include <thread>

#include "common/fatal.h"

namespace vel {

void start_detached(std::string_view what, std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    fatal("unable to start the " + std::string(what) + " thread", e.what());
  }
}

bool try_start_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vel
