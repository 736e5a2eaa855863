// The one way the program starts its threads: detached, with a fatal or a reporting policy.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// For the long-lived threads the program cannot run without: a thread that cannot be started
// ends the process as a fatal start-up error (exit code 101).
void start_detached(std::string_view what, std::function<void()> body);
// For short-lived workers whose caller can carry on or report: false when the thread could not
// be started (the body is then never run).
[[nodiscard]] bool try_start_detached(std::function<void()> body);

// How both start a thread: the system's reason when none was started. Tests swap in one that
// refuses, as a system out of threads would.
using ThreadLauncher = std::optional<std::string> (*)(std::function<void()>& body);
// Returns the launcher it replaces; nullptr puts the system's own back.
ThreadLauncher set_thread_launcher(ThreadLauncher launcher);

}  // namespace vel
