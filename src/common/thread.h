// The one way the program starts its threads: detached, with a fatal or a reporting policy.
#pragma once
#include <functional>
#include <string_view>

namespace vel {

// For the long-lived threads the program cannot run without: a thread that cannot be started
// ends the process as a fatal start-up error (exit code 101).
void start_detached(std::string_view what, std::function<void()> body);
// For short-lived workers whose caller can carry on or report: false when the thread could not
// be started (the body is then never run).
[[nodiscard]] bool try_start_detached(std::function<void()> body);

}  // namespace vel
