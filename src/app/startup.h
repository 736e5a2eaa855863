// Start-up: the one entry into the program's own code, the set-up hook and the exit rule.
#pragma once
#include <optional>
#include <string>

#include "shell/app.h"

namespace ball { struct BallRoutines; }

namespace app {

// Returns only when another instance runs; otherwise the process ends inside the event loop.
void run();
std::optional<std::string> setup_app(shell::App& app);
void on_run_event(shell::App& app, shell::RunEvent& event);
// What the floating ball calls on the user's behalf; both return at once.
ball::BallRoutines ball_routines();

}  // namespace app
