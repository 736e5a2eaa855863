// Opening, ending and checking the session: the page commands login_success, force_relogin,
// logout, get_auth and login_boot_message, and the start-up check of a saved session.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "shell/commands.h"
#include "session/session_check.h"

namespace shell { struct App; }

namespace session {

// What the session's operations hand over to once the session has changed; filled by the
// program at start-up (tests leave members empty, and an empty member is skipped). Each is called
// on the thread that changed the session and returns at once: false when it could not start
// (no thread), which the page's call then reports.
struct SessionRoutines {
  // Called first by every change of session, before the state or its file changes, so that
  // what was fetched for the session before can be told apart however late it arrives.
  std::function<void()> before_change;
  std::function<bool(shell::App&)> on_logged_in;       // a log-in was recorded
  std::function<bool(shell::App&)> on_session_expired;  // the server refused the session
  std::function<bool(shell::App&)> on_logged_out;       // the user logged out
};
void set_session_routines(SessionRoutines routines);

// The start-up choice between the main UI and the log-in window has been made.
extern std::atomic<bool> STARTUP_CHECK_DONE;

// Records a log-in in memory and in the sealed session file, then hands over to the main UI.
// nullopt, or the error text that rejects the page's call.
std::optional<std::string> login_success(shell::App& app, const std::string& token, const std::string& user);
// The server rejected the session: forget it and the local library, leave the reason.
// nullopt, or the error text that rejects the page's call (the session is forgotten either way).
std::optional<std::string> force_relogin(shell::App& app, const std::optional<std::string>& msg);
// The user logs out: forget the session and the local library, put the panel away.
// nullopt, or the error text that rejects the page's call (the session is forgotten either way).
std::optional<std::string> logout(shell::App& app);

// Asks the server about `token` (GET /auth/me), waiting at most `limit`.
SessionCheck check_session(const std::optional<std::string>& token,
                           std::chrono::milliseconds limit = kSessionCheckLimit);

// What the start-up check calls on the way to its decision; filled by the program, replaced in
// tests.
struct VerifyRoutines {
  std::function<void(shell::App&)> open_main_ui;
  std::function<void(shell::App&)> enter_logged_out_ui;
  std::chrono::milliseconds pause{150};
  std::chrono::milliseconds limit = kSessionCheckLimit;
};
// Thread body: checks the restored token and shows the main UI or the log-in window. The
// outcome applies only while the session still holds the token that was checked; a log-in
// made meanwhile is left alone.
void startup_verify(shell::App& app, const VerifyRoutines& routines);

std::span<const shell::CommandRow> session_command_rows();

}  // namespace session
