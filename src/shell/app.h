// The web-view window shell's application: builder, event loop on the main thread, run events,
// exit, events to pages, and the services every part of the program reaches through the handle.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/assets.h"
#include "shell/managed_states.h"
#include "shell/window_options.h"

namespace shell {

struct App;  // lives for the whole run; reached through `App&`

// The application handle, set once by set-up; readers test it before use.
extern std::atomic<App*> APP_HANDLE;

enum class RunEventKind { Ready, ExitRequested, Exit };

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  std::optional<int> exit_code;  // ExitRequested: the code asked for, none when the last window went
  bool prevent_exit = false;     // ExitRequested: the handler sets it to keep running
};

struct PageCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::string window;  // label of the calling web window
};

struct PageReply {
  bool resolved = true;
  nlohmann::json value;  // the result, or the rejection's text as a JSON string
  // The result as ready JSON text, sent to the page in place of `value` when not empty: for
  // records whose members keep a fixed order (`value` orders them by name).
  std::string value_text;

  static PageReply ok(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
  static PageReply ok_ordered(const nlohmann::ordered_json& v) {
    return {true, nlohmann::json(v), v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  }
  static PageReply reject(std::string text) { return {false, nlohmann::json(std::move(text)), {}}; }
};

// Returns nullopt for a command it does not know; the shell then rejects the call.
using CommandHandler = std::function<std::optional<PageReply>(App&, const PageCall&)>;
// Runs once on the loop thread when the loop is ready; an error text is fatal.
using SetupHook = std::function<std::optional<std::string>(App&)>;
using RunEventHandler = std::function<void(App&, RunEvent&)>;

struct Builder {
  ManagedStates states;
  CommandHandler on_command;
  SetupHook on_setup;
};

struct Context {
  PackageInfo package;
  std::span<const config::Asset> assets;
  // Origins besides their own that the pages may connect to (the cloud server), asked for each
  // page served.
  std::function<std::vector<std::string>()> page_connect_origins;
};

// Builds the application on the calling thread, which becomes its event-loop thread.
// nullptr with `error` filled when the loop's window cannot be made.
App* build(Builder builder, Context context, std::string& error);
// Runs the event loop until an exit request is let through; returns its exit code.
int run_loop(App& app, RunEventHandler on_run_event);

template <typename T>
T& state(App& app);
const ManagedStates& states(App& app);

// Ends the page host of an application whose loop has ended: its threads end and no page
// reaches the application any more. Processes that build many applications (tests) call it, so
// hosts that nobody will call do not pile up and keep polling until the process ends.
void stop_pages(App& app);
// Asks the loop to end with `code`; from any thread. When the loop has ended already the
// process exits at once with that code.
void exit(App& app, int code);
// Sends a named event to every page; false when it could not be delivered.
bool emit(App& app, std::string_view event, const nlohmann::json& payload);
// Dispatches a page call as the page channel does; used by the channel and by tests.
PageReply call_command(App& app, const PageCall& call);

// The roaming application-data known folder joined with the identifier; nullopt when the
// known folder cannot be resolved.
std::optional<std::filesystem::path> app_data_dir(App& app);
const PackageInfo& package_info(App& app);
std::span<const config::Asset> assets(App& app);
std::vector<MonitorInfo> monitors(App& app);

bool on_loop_thread(App& app);
// Runs `task` on the loop thread and waits for it; runs inline when already there. An exception
// the task throws is thrown again here. False when the loop has ended and the task did not run.
bool run_on_loop(App& app, std::function<void()> task);
// Queues `task` for the loop thread and returns at once, for threads that must never wait for
// the loop. False when the loop has ended; the task then never runs.
bool post_to_loop(App& app, std::function<void()> task);

// Marks a body running on the loop thread (a page command, a tray event). While one lives, the
// pages' calls wait, even when a modal loop inside the body (a save dialog, a popup menu)
// dispatches messages; they run in arrival order once the outermost body has ended. Other
// tasks of run_on_loop still run. Does nothing on any other thread.
class BodyScope {
 public:
  BodyScope();
  ~BodyScope();
  BodyScope(const BodyScope&) = delete;
  BodyScope& operator=(const BodyScope&) = delete;

 private:
  App* app_;
};

template <typename T>
T& state(App& app) {
  T* value = states(app).get<T>();
  if (!value) std::abort();  // every state is registered before the loop starts
  return *value;
}

}  // namespace shell
