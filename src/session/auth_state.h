// The session: token and user, each optional and behind a lock of its own.
#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace session {

struct AuthState {
  std::optional<std::string> token() const;
  std::optional<std::string> user() const;
  void set_token(std::optional<std::string> value);
  void set_user(std::optional<std::string> value);
  // Logged in exactly when a token is present.
  bool has_token() const;

 private:
  mutable std::mutex token_lock_;
  std::optional<std::string> token_;
  mutable std::mutex user_lock_;
  std::optional<std::string> user_;
};

}  // namespace session
