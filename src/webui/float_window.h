// The floating panel's web window "float": its build, hidden pre-warm, show, collapse and the
// unload of its web view; and the services its threads go through, which tests replace.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/clock.h"
#include "shell/app.h"
#include "shell/web_window.h"

namespace webui {

// A build of "float" is claimed or running.
extern std::atomic<bool> FLOAT_BUILDING;
// Grows with every pre-warm start and every show request; a pending unload gives up when it moves.
extern std::atomic<uint64_t> SHOW_GENERATION;
// An unload countdown is running; at most one at a time.
extern std::atomic<bool> UNLOAD_PENDING;
// Set by the page command `ui_ready`, cleared whenever the panel's web view goes.
extern std::atomic<bool> UI_READY;

struct FloatServices {
  // Every pause and every reading of the time of the panel's threads.
  const vel::Clock* clock = &vel::real_clock();
  // Starts a detached thread; false when it could not be started.
  std::function<bool(std::function<void()>)> start_thread;
  std::function<void()> ball_show;
  std::function<void()> ball_hide;
  // Trims the process's working set after an unload.
  std::function<void()> trim_working_set;
  // Builds window "float" with its settings; the shell's error text on failure.
  std::function<std::optional<std::string>(shell::App&)> build_float;
};
// The program's services by default. Tests change members before starting any thread.
FloatServices& float_services();

// What the shell tells the owner of window "float": a close request collapses it into the ball
// (close_float), and its destruction, by any path, clears UI_READY.
shell::WebWindowHooks float_window_hooks();

// Builds "float" on the calling thread; the shell's error text on failure.
std::optional<std::string> build_main_window(shell::App& app);
enum class Prewarm { Started, NotNeeded, NoThread };
// Claims FLOAT_BUILDING and starts a pre-warm thread unless the window exists, a build is under
// way or set-up has not run; NoThread when its thread could not be started.
Prewarm start_prewarm(shell::App& app);
// False while the docking loop waits after failed pre-warms (2 s, 4 s ... 60 s); a successful
// build ends the wait.
bool prewarm_allowed_now();

// Thread bodies, run on threads of their own (tests call them directly).
void prewarm_main_window(shell::App& app);
void show_main_window_worker(shell::App& app, bool focus);
void unload_main_window_later(shell::App& app, uint64_t generation);
void trim_after_unload(shell::App& app);
void start_trim_after_unload(shell::App& app);

// Shows "float" on a thread of its own (building it when it is gone); in front only when `focus`.
void show_float(shell::App& app, bool focus);
// Destroys the panel's web view 300 s from now if it is then still collapsed and hidden.
void schedule_float_unload(shell::App& app);
// The switch to the logged-out UI: hides and destroys "float" at once.
void unload_float_for_logout(shell::App& app);

// Posts to the ball through the services.
void ball_show();
void ball_hide();

}  // namespace webui
