// The process-wide store of the log-in page's one-shot reason.
#include "session/boot_message.h"

#include <mutex>
#include <utility>

namespace session {

namespace {

std::mutex g_lock;
std::optional<std::string> LOGIN_BOOT_MESSAGE;

}  // namespace

void set_login_boot_message(std::string text) {
  std::lock_guard g(g_lock);
  LOGIN_BOOT_MESSAGE = std::move(text);
}

std::optional<std::string> take_login_boot_message() {
  std::lock_guard g(g_lock);
  return std::exchange(LOGIN_BOOT_MESSAGE, std::nullopt);
}

}  // namespace session
