// The session: token and user, each optional and behind a lock of its own, and the lock that
// keeps whole session changes (state and session file together) from interleaving.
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

  // Held by a log-in, a log-out and the start-up check's outcome for their token, user and
  // session-file steps, so that a late answer about an old token cannot undo a newer log-in.
  // Taken before either member lock, never while one is held, and never across a request.
  [[nodiscard]] std::unique_lock<std::mutex> lock_changes() const;

 private:
  mutable std::mutex change_lock_;
  mutable std::mutex token_lock_;
  std::optional<std::string> token_;
  mutable std::mutex user_lock_;
  std::optional<std::string> user_;
};

}  // namespace session
