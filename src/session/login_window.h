// The log-in window's life: built on demand, retired after a log-in, shown again when a session
// ends. Each routine here is the body of a short-lived thread.
#pragma once

#include "shell/app.h"

namespace session {

// Builds window "login" and brings it to the front; a failed build is logged and reported in an
// error box, which blocks this thread until the user closes it.
void rebuild_login_window(shell::App& app);
// Destroys window "login" 800 ms after the hide that precedes it; `report` logs the outcome.
void destroy_login_window_later(shell::App& app, bool report);

}  // namespace session
