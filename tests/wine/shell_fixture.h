// A shell application whose event loop runs on a thread of its own, for tests that drive it
// from the test thread as the program's other threads would; and a loop that may not destroy.
#pragma once
#include <windows.h>

#include <future>
#include <thread>

#include "shell/app.h"

namespace testing_support {

struct LoopThread {
  shell::App* app = nullptr;
  std::thread thread;
  std::promise<int> exit_code;

  explicit LoopThread(shell::Builder builder = {}, shell::RunEventHandler handler = {}) {
    std::promise<shell::App*> built;
    auto ready = built.get_future();
    thread = std::thread([&built, this, b = std::move(builder), h = std::move(handler)]() mutable {
      std::string error;
      shell::Context ctx{{"Tessavineapp", "1.0.7"}, {}};
      shell::App* a = shell::build(std::move(b), ctx, error);
      built.set_value(a);
      if (a) exit_code.set_value(shell::run_loop(*a, std::move(h)));
    });
    app = ready.get();
  }
  // Ends the loop with `code` and returns the code the loop ended with. The page host goes
  // too: a test program builds many applications, and their idle hosts would otherwise keep
  // polling until it ends.
  int stop(int code = 0) {
    auto f = exit_code.get_future();
    shell::exit(*app, code);
    const int got = f.get();
    thread.join();
    shell::stop_pages(*app);
    return got;
  }
  ~LoopThread() {
    if (thread.joinable()) stop();
  }
};

// While alive, the loop thread is refused every window destruction (a CBT hook says no), as the
// system may refuse one; the shell's operations then report why.
struct DestroyRefused {
  shell::App& app;
  HHOOK hook = nullptr;
  explicit DestroyRefused(shell::App& a) : app(a) {
    shell::run_on_loop(app, [this] { hook = SetWindowsHookExW(WH_CBT, refuse, nullptr, GetCurrentThreadId()); });
  }
  DestroyRefused(const DestroyRefused&) = delete;
  DestroyRefused& operator=(const DestroyRefused&) = delete;
  ~DestroyRefused() {
    shell::run_on_loop(app, [this] { UnhookWindowsHookEx(hook); });
  }
  static LRESULT CALLBACK refuse(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_DESTROYWND) return 1;
    return CallNextHookEx(nullptr, code, wp, lp);
  }
};

}  // namespace testing_support
