// The floating panel's world for the Wine tests: one shell loop with the program's states, the
// panel's services replaced by a virtual clock (time passes only as the code sleeps), a queue of
// the threads it would start (the test runs them), counters of what was posted to the ball, and a
// reset of every flag between tests.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "shell/commands.h"
#include "app/screen_switch.h"
#include "app/startup.h"
#include "app/states.h"
#include "chat/chat_finder_win.h"
#include "webui/float_docking.h"
#include "webui/float_window.h"
#include "webui/login_window.h"
#include "webui/web_windows.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "wine/shell_fixture.h"
#include "docking/panel_flags.h"
#include "shell/app.h"
#include "app/commands.h"

namespace panel_test {

using namespace std::chrono_literals;

// Time moves only when someone sleeps on it; `on_sleep` sees every new reading.
struct VirtualClock {
  std::atomic<int64_t> elapsed_ns{0};
  std::function<void(std::chrono::milliseconds since_start)> on_sleep;
  vel::Clock clock{
      [this](vel::Millis d) {
        const int64_t now = elapsed_ns.fetch_add(std::chrono::nanoseconds(d).count()) +
                            std::chrono::nanoseconds(d).count();
        if (on_sleep) on_sleep(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(now)));
        SwitchToThread();
      },
      [this] { return std::chrono::steady_clock::time_point{} + 1h + std::chrono::nanoseconds(elapsed_ns.load()); },
  };
  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(elapsed_ns.load()));
  }
};

// Threads the panel's routines start: held until the test runs them on its own thread (queued),
// run at once on the starting thread (inline), or real detached threads (real).
enum class ThreadMode { Queued, Inline, Real };

struct ThreadQueue {
  std::mutex lock;
  std::deque<std::function<void()>> bodies;
  std::atomic<ThreadMode> mode{ThreadMode::Queued};
  std::atomic<bool> refuse{false};  // start_thread fails, as when the system has no threads left

  bool start(std::function<void()> body) {
    if (refuse) return false;
    switch (mode.load()) {
      case ThreadMode::Inline:
        body();
        return true;
      case ThreadMode::Real:
        std::thread(std::move(body)).detach();
        return true;
      case ThreadMode::Queued:
        break;
    }
    std::lock_guard g(lock);
    bodies.push_back(std::move(body));
    return true;
  }
  size_t size() {
    std::lock_guard g(lock);
    return bodies.size();
  }
  // Runs the queued bodies, and those they queue, in order; returns how many ran.
  int run_all() {
    int ran = 0;
    while (true) {
      std::function<void()> body;
      {
        std::lock_guard g(lock);
        if (bodies.empty()) return ran;
        body = std::move(bodies.front());
        bodies.pop_front();
      }
      body();
      ++ran;
    }
  }
  void clear() {
    std::lock_guard g(lock);
    bodies.clear();
  }
};

struct World {
  testing_support::LoopThread* loop = nullptr;
  shell::App* app = nullptr;
  VirtualClock time;
  ThreadQueue threads;
  std::atomic<int> ball_shows{0};
  std::atomic<int> ball_hides{0};
  std::atomic<int> trims{0};
  std::atomic<int> builds{0};
  std::atomic<bool> fail_builds{false};

  template <typename T>
  T& state() {
    return shell::state<T>(*app);
  }
  bool float_exists() { return shell::window_exists(*app, "float"); }
  bool float_visible() { return shell::window_visible(*app, "float").value_or(false); }
  HWND float_hwnd() { return static_cast<HWND>(shell::window_native_handle(*app, "float")); }

  void log_in() { state<session::AuthState>().set_token("t0ken"); }
  void log_out() { state<session::AuthState>().set_token(std::nullopt); }

  // A page call from window `label`, run on the event loop as the page channel runs it.
  shell::PageReply call(const std::string& label, const std::string& command,
                        nlohmann::json args = nlohmann::json::object()) {
    shell::PageReply reply;
    shell::run_on_loop(*app, [&] { reply = shell::call_command(*app, shell::PageCall{command, args, label}); });
    return reply;
  }

  // Builds the hidden panel as the pre-warm does.
  void prewarm() {
    app::ensure_main_window();
    threads.run_all();
  }

  // Every flag and window back to the start of a run (logged out, no windows), the panel's
  // threads queued and its clock virtual.
  void reset() {
    threads.clear();
    threads.mode = ThreadMode::Queued;
    webui::float_services().clock = &time.clock;
    time.on_sleep = nullptr;
    for (const char* label : {"float", "login"}) shell::destroy_window(*app, label);
    log_out();
    state<docking::SnapState>().value = true;
    state<docking::BallState>().value = false;
    state<docking::TopmostState>().value = false;
    state<docking::ManualShowState>().value = false;
    webui::UI_READY = false;
    app::NATIVE_UI_MODE = false;
    webui::FLOAT_BUILDING = false;
    webui::LOGIN_REBUILDING = false;
    webui::UNLOAD_PENDING = false;
    docking::COLLAPSED_BY_SNAP = false;
    docking::CHAT_HIDDEN_NOTED = true;
    chat::LAST_DOCKED_CHAT_HWND = nullptr;
    ball_shows = ball_hides = trims = builds = 0;
    fail_builds = false;
    threads.refuse = false;
  }
};

inline shell::Builder program_states() {
  shell::Builder b;
  app::register_shared_states(b.states);
  b.on_command = [](shell::App& a, const shell::PageCall& call) { return app::dispatch_command(a, call); };
  return b;
}

// One application per process, as in the program, with the panel's services pointed at it.
inline World& world() {
  static World* w = [] {
    auto* made = new World();
    // Destroying the last window asks to exit without a code; the program refuses, so do we.
    made->loop = new testing_support::LoopThread(program_states(), [](shell::App&, shell::RunEvent& e) {
      if (e.kind == shell::RunEventKind::ExitRequested && !e.exit_code) e.prevent_exit = true;
    });
    made->app = made->loop->app;
    shell::APP_HANDLE.store(made->app);
    webui::FloatServices& s = webui::float_services();
    s.clock = &made->time.clock;
    s.start_thread = [made](std::function<void()> body) { return made->threads.start(std::move(body)); };
    s.ball_show = [made] { ++made->ball_shows; };
    s.ball_hide = [made] { ++made->ball_hides; };
    s.trim_working_set = [made] { ++made->trims; };
    auto real_build = s.build_float;
    s.build_float = [made, real_build](shell::App& a) -> std::optional<std::string> {
      ++made->builds;
      if (made->fail_builds) return std::string("no web view here");
      return real_build(a);
    };
    return made;
  }();
  return *w;
}

}  // namespace panel_test
