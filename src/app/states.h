// Registration of the shell::shared states, and start-up's own process-wide cell.
#pragma once
#include <atomic>

namespace shell { class ManagedStates; }

namespace app {

// Registers the five shell::shared states (the four panel flags and the session) with their initial
// values, in this order, and hands every subsystem the routines it calls out through: what a
// run needs before the shell exists, for the program and its tests alike.
void register_shared_states(shell::ManagedStates& states);

// Set once before any other thread starts; never changes during a run. Only app/ reads it.
extern std::atomic<bool> NATIVE_UI_MODE;

}  // namespace app
