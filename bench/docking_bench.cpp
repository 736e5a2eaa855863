// What docking costs and how closely it follows: CPU time per second of the docking thread, of
// the event loop that answers its window queries and of the window-event hook thread, while
// idle without a chat window, docked beside a still chat window and following a chat window
// dragged at 60 moves a second; and the delay from a move of the chat window to the panel's
// move, with the hook waking the loop and with polling alone. Run it with
// bench/run.sh docking; optional arguments: seconds per phase (default 5), delay samples
// (default 40).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "app/screen_switch.h"
#include "app/states.h"
#include "docking/chat_event_hook.h"
#include "webui/float_docking.h"
#include "webui/float_window.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "wine/chat_lab.h"
#include "wine/shell_fixture.h"
#include "docking/panel_flags.h"
#include "shell/app.h"

namespace {

using namespace std::chrono_literals;

double thread_cpu_ms(HANDLE thread) {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(thread, &created, &ended, &kernel, &user)) return 0;
  auto ms = [](FILETIME f) { return ((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

HANDLE open_thread(DWORD id) { return OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id); }

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The docking loop on a thread of its own, woken by `wake`.
struct Loop {
  std::atomic<bool> stop{false};
  std::atomic<DWORD> id{0};
  std::thread thread;
  Loop(shell::App& app, vel::Signal& wake)
      : thread([&app, &wake, this] {
          id = GetCurrentThreadId();
          webui::run_docking_loop(app, wake, vel::real_clock(), stop);
        }) {
    while (!id) Sleep(1);
  }
  ~Loop() {
    stop = true;
    thread.join();
  }
};

struct Threads {
  HANDLE docking, event_loop, hook;
};

// CPU milliseconds per second of each thread over `seconds`.
void measure(const char* name, const Threads& t, int seconds) {
  const double d0 = thread_cpu_ms(t.docking), e0 = thread_cpu_ms(t.event_loop), h0 = thread_cpu_ms(t.hook);
  const double start = now_ms();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double s = (now_ms() - start) / 1000.0;
  std::printf("%-44s docking %6.2f ms/s   event loop %6.2f ms/s   hook %5.2f ms/s\n", name,
              (thread_cpu_ms(t.docking) - d0) / s, (thread_cpu_ms(t.event_loop) - e0) / s,
              (thread_cpu_ms(t.hook) - h0) / s);
}

void print_delays(const char* name, std::vector<double> v, int asked) {
  if (v.empty()) {
    std::printf("%-44s the panel never followed\n", name);
    return;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]; };
  std::printf("%-44s median %6.1f ms   p90 %6.1f ms   max %6.1f ms   n=%zu/%d\n", name, at(0.5), at(0.9), v.back(),
              v.size(), asked);
}

// Moves the chat window to a fresh place, then waits for the panel to arrive beside it.
std::vector<double> delays(HWND chat, HWND panel, int samples) {
  std::vector<double> out;
  std::mt19937 random(7);
  for (int i = 0; i < samples; ++i) {
    Sleep(50 + random() % 200);  // not in step with the loop's pace
    const int x = 60 + static_cast<int>(random() % 120), y = 40 + static_cast<int>(random() % 120);
    const double start = now_ms();
    SetWindowPos(chat, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT c{};
    GetWindowRect(chat, &c);
    while (now_ms() - start < 2000) {
      RECT p{};
      GetWindowRect(panel, &p);
      if (p.left == c.right && p.top == c.top) {
        out.push_back(now_ms() - start);
        break;
      }
      Sleep(1);
    }
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int seconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const int samples = argc > 2 ? std::max(1, _wtoi(argv[2])) : 40;
  SetEnvironmentVariableW(L"VELMARINTH_PAGE_OPENER", L"none");

  shell::Builder builder;
  builder.states.manage(std::make_shared<docking::SnapState>());
  builder.states.manage(std::make_shared<docking::BallState>());
  builder.states.manage(std::make_shared<docking::TopmostState>());
  builder.states.manage(std::make_shared<docking::ManualShowState>());
  builder.states.manage(std::make_shared<session::AuthState>());
  testing_support::LoopThread shell_loop(std::move(builder), [](shell::App&, shell::RunEvent& e) {
    if (e.kind == shell::RunEventKind::ExitRequested && !e.exit_code) e.prevent_exit = true;
  });
  shell::App& app = *shell_loop.app;
  shell::APP_HANDLE.store(&app);
  shell::state<session::AuthState>(app).set_token("bench");
  webui::UI_READY = true;
  app::ensure_main_window();
  for (int i = 0; i < 500 && !shell::window_exists(app, "float"); ++i) Sleep(10);
  HWND panel = static_cast<HWND>(shell::window_native_handle(app, "float"));
  if (!panel) {
    std::fprintf(stderr, "docking_bench: the panel window was not built\n");
    return 1;
  }

  DWORD loop_id = 0;
  shell::run_on_loop(app, [&] { loop_id = GetCurrentThreadId(); });
  vel::Signal hook_wake, no_wake;
  std::atomic<DWORD> hook_id{0};
  std::thread hook([&] {
    hook_id = GetCurrentThreadId();
    docking::win_event_watch_loop(&hook_wake);
  });
  while (!hook_id) Sleep(1);

  std::printf("docking bench: %d s per phase, Wine desktop 1280x800 at 96 DPI\n", seconds);
  chat_lab::Lab lab(chat_lab::module_dir().parent_path() / L"tests" / L"wine" / L"fake_chat.exe");
  chat_lab::FakeChat* chat = nullptr;
  {
    Loop loop(app, hook_wake);
    Threads t{open_thread(loop.id), open_thread(loop_id), open_thread(hook_id)};
    Sleep(500);
    measure("idle, no chat window", t, seconds);

    chat_lab::FakeOptions o;
    o.w = 700;
    chat = lab.start(o);
    if (!chat) {
      std::fprintf(stderr, "docking_bench: the stand-in chat program did not start\n");
      return 1;
    }
    SetForegroundWindow(chat->hwnd);
    Sleep(1000);
    measure("docked, chat window still", t, seconds);

    std::atomic<bool> dragging{true};
    std::thread mover([&] {
      for (int step = 0; dragging; ++step) {
        const int x = 60 + (step * 3) % 160;
        SetWindowPos(chat->hwnd, nullptr, x, 100 + (step % 40), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Sleep(16);
      }
    });
    measure("following a dragged chat window (60 moves/s)", t, seconds);
    dragging = false;
    mover.join();

    print_delays("move to follow, hook and polling", delays(chat->hwnd, panel, samples), samples);
  }
  {
    // A loop that no hook wakes: the 20-pass poll alone.
    Loop loop(app, no_wake);
    print_delays("move to follow, polling only", delays(chat->hwnd, panel, samples), samples);
  }
  std::fflush(stdout);
  ExitProcess(0);
}
