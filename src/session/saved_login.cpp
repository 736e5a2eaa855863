// The remembered log-in's rules that need no system: the entropy of an entry and the window that
// may reach the store.
#include "session/saved_login.h"

#include <nlohmann/json.hpp>

#include "config/identity.h"

namespace session {

std::string login_entropy(const SavedLoginEntry& entry) {
  return nlohmann::json::array({entry.phone, entry.code, entry.role}).dump();
}

bool may_use_saved_login(std::string_view window) { return window == config::kLoginLabel; }

}  // namespace session
