// The reason the next log-in page shows once: why the session ended, or that the server could
// not be reached at start-up.
#pragma once
#include <optional>
#include <string>

namespace session {

// Replaces any stored reason; any thread.
void set_login_boot_message(std::string text);
// The stored reason, leaving the store empty; nullopt when there is none.
std::optional<std::string> take_login_boot_message();

}  // namespace session
