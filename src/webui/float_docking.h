// Docking the web panel "float" beside the chat window: the docking thread's loop over the
// docking pass, and the one-off placement of the page command `snap_to_wechat`.
#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "common/clock.h"
#include "common/signal.h"
#include "shell/app.h"

namespace webui {

// The docking thread; never returns. `wake` is set by the hook when a chat window changed.
void docking_loop(shell::App* app, vel::Signal* wake);
// The same loop with its clock given, ending when `stop` becomes true (tests, benchmarks).
void run_docking_loop(shell::App& app, vel::Signal& wake, const vel::Clock& clock, const std::atomic<bool>& stop);
// Starts the docking thread and the window-event hook thread that wakes it.
void start_docking_threads(shell::App& app);

struct SnapOutcome {
  bool ok = false;   // resolved, with `text`; else rejected with `text`
  std::string text;
};
// Places "float" once beside the chat window.
SnapOutcome snap_to_wechat(shell::App& app);

}  // namespace webui
