// The four shared flags the shell keeps for the whole run, and the process-wide cells of start-up.
#pragma once
#include <atomic>

namespace shell {
struct App;
class ManagedStates;
}

namespace app {

// Written by atomic exchange, read by atomic load; no write depends on the value it replaces.
struct SnapState { std::atomic<bool> value{true}; };        // docking beside the chat window is on
struct BallState { std::atomic<bool> value{false}; };       // the main UI is collapsed into the ball
struct TopmostState { std::atomic<bool> value{false}; };    // the user pinned the panel on top
struct ManualShowState { std::atomic<bool> value{false}; }; // the user brought the main UI up by hand

// Registers the five shared states (the four flags and the session) with their initial values,
// in this order, as start-up does before the shell exists.
void register_shared_states(shell::ManagedStates& states);

// Set once before any other thread starts; never changes during a run.
inline std::atomic<bool> NATIVE_UI_MODE{false};
// The start-up choice between the main UI and the log-in window has been made.
inline std::atomic<bool> STARTUP_CHECK_DONE{false};
// Set by the page command `ui_ready`, cleared when the panel's web view goes.
inline std::atomic<bool> UI_READY{false};
// The application handle, set once by set-up; readers test it before use.
inline std::atomic<shell::App*> APP_HANDLE{nullptr};

}  // namespace app
