// Locked access to the session's token and user.
#include "session/auth_state.h"

namespace session {

// Each accessor copies its value in or out under that value's own mutex, so no caller holds a
// reference into shared state. Token and user read one after the other may therefore belong to
// different sessions unless lock_changes is held.
std::optional<std::string> AuthState::token() const {
  std::lock_guard g(token_lock_);
  return token_;
}
std::optional<std::string> AuthState::user() const {
  std::lock_guard g(user_lock_);
  return user_;
}
void AuthState::set_token(std::optional<std::string> value) {
  std::lock_guard g(token_lock_);
  token_ = std::move(value);
}
void AuthState::set_user(std::optional<std::string> value) {
  std::lock_guard g(user_lock_);
  user_ = std::move(value);
}
bool AuthState::has_token() const {
  std::lock_guard g(token_lock_);
  return token_.has_value();
}
// The lock is moved out to the caller and stays held until the returned object is destroyed.
std::unique_lock<std::mutex> AuthState::lock_changes() const { return std::unique_lock(change_lock_); }

}  // namespace session
