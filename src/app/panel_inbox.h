// The road of the panel's worker results to its UI thread until the panel keeps an inbox of its
// own: a list behind one lock, a wake-up posted to the panel's window, and each result applied
// there to the panel's state.
#pragma once
#include <chrono>
#include <cstdint>

#include "library/panel_msg.h"
#include "panel/panel_state.h"

namespace app {

// From any thread: appends the result and wakes the panel's window when it exists (a result
// that comes earlier waits for the next wake-up).
void post_to_panel(library::PanelMsg msg);
// On the panel's UI thread: takes every waiting result out at once, applies them oldest first
// and writes the data file after each library that was applied.
void apply_panel_inbox(panel::PanelState& state);

// One result applied to the panel's state; `last_pull` is the panel's, kept across calls. True
// when the data file must be written.
[[nodiscard]] bool apply_to_panel_state(panel::PanelState& state, library::PanelMsg msg, uint64_t& last_pull,
                                        uint64_t session, std::chrono::steady_clock::time_point now);

}  // namespace app
