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

// The docking thread; never returns. `wake` is raised when a chat window changed or the user left
// our windows. Its passes decide; the panel is placed on the event loop's thread, which owns it.
void docking_loop(shell::App* app, vel::Signal* wake);
// The same loop with its clock given, ending when `stop` becomes true (tests, benchmarks).
void run_docking_loop(shell::App& app, vel::Signal& wake, const vel::Clock& clock, const std::atomic<bool>& stop);
// The window-event hook on the event loop's thread: after a pass docked the panel, every move of
// that chat window moves the panel there and then, with no pass and no other thread in between;
// every other event of a chat window raises `wake`. False when the hook cannot be installed
// (docking then follows by its passes alone). Stopping removes it.
bool start_docking_hook(shell::App& app, vel::Signal& wake);
void stop_docking_hook(shell::App& app);
// Starts the docking thread and the hook, and wakes the thread when our windows lose the
// activation.
void start_docking_threads(shell::App& app);

struct SnapOutcome {
  bool ok = false;   // resolved, with `text`; else rejected with `text`
  std::string text;
};
// Places "float" once beside the chat window.
SnapOutcome snap_to_wechat(shell::App& app);

}  // namespace webui
