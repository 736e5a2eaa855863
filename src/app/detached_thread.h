// Starts one of the program's long-lived threads, detached; failing to start it is fatal.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/fatal.h"

namespace app {

inline void start_detached(std::string_view what, std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    fatal("unable to start the " + std::string(what) + " thread", e.what());
  }
}

}  // namespace app
