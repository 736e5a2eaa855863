// Window "login" of web mode: built on demand, retired after a log-in, shown again when a
// session ends; and the float's side of the hand-over after a log-in.
#pragma once
#include <atomic>
#include <cstdint>

#include "shell/app.h"

namespace webui {

// A rebuild of window "login" is under way, its error box included. One at a time: a second
// request meanwhile leaves the showing to it instead of building a second window.
extern std::atomic<bool> LOGIN_REBUILDING;

// Shows the log-in window in front, rebuilding it on a thread of its own when it does not exist;
// false only when that thread could not be started.
bool show_login_window(shell::App& app);
// Thread body: builds window "login" and brings it to the front; a failed build is logged and
// reported in an error box, which blocks this thread until the user closes it.
void rebuild_login_window(shell::App& app);
// Thread body: destroys window "login" 800 ms after the hide that precedes it, unless it was
// shown again since `shows` was read at that hide; `report` logs the outcome.
void destroy_login_window_later(shell::App& app, bool report, uint64_t shows);
// Hides window "login" and destroys it 800 ms later; `report` logs both steps.
void retire_login_window(shell::App& app, bool report);
// After a log-in: shows the existing "float" in front and tells the pages, or builds it.
void show_float_after_login(shell::App& app);

}  // namespace webui
