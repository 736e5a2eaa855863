// What docking costs and how closely it follows: CPU time per second of the docking thread and of
// the event loop's thread (which owns the panel, holds the window-event hook and places the
// panel) while idle without a chat window, docked beside a still chat window and following a
// dragged chat window; the same drag followed in turn by the floor, a minimal follower of our own
// (dock_follower.exe: one thread, its window, a hook and one SetWindowPos per move), in paired
// rounds, with the program's ratio to it per move of the chat window; and the delay from a move
// of the chat window to the panel's move, with the hook and with polling alone. Run it with
// bench/run.sh docking; optional arguments: seconds per phase (default 5), delay samples (default
// 40), paired rounds (default 6).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_switch.h"
#include "app/states.h"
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
  HANDLE docking, event_loop;
  double cpu_ms() const { return thread_cpu_ms(docking) + thread_cpu_ms(event_loop); }
};

// CPU milliseconds per second of each thread over `seconds`.
void measure(const char* name, const Threads& t, int seconds) {
  const double d0 = thread_cpu_ms(t.docking), e0 = thread_cpu_ms(t.event_loop);
  const double start = now_ms();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double s = (now_ms() - start) / 1000.0;
  const double d = (thread_cpu_ms(t.docking) - d0) / s, e = (thread_cpu_ms(t.event_loop) - e0) / s;
  std::printf("%-44s docking %6.2f ms/s   event loop %6.2f ms/s   both %6.2f ms/s\n", name, d, e, d + e);
}

// The floor: the minimal follower, started for one phase and asked for its CPU time through its
// standard input and output.
struct Follower {
  PROCESS_INFORMATION process{};
  HANDLE to = nullptr, from = nullptr;

  bool start(const std::wstring& exe, HWND chat) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &to, &inherit, 0)) return false;
    if (!CreatePipe(&from, &child_out, &inherit, 0)) return false;
    SetHandleInformation(to, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{sizeof(si)};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in;
    si.hStdOutput = child_out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    wchar_t hex[32];
    swprintf(hex, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(chat)));
    std::wstring line = L"\"" + exe + L"\" " + hex;
    const BOOL started =
        CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &process);
    CloseHandle(child_in);
    CloseHandle(child_out);
    return started && read_line() == "ready";
  }
  std::string read_line() {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(from, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // The CPU milliseconds its window's thread has used so far; negative when it cannot tell.
  double cpu_ms() {
    DWORD written = 0;
    if (!WriteFile(to, "\n", 1, &written, nullptr)) return -1;
    const std::string answer = read_line();
    return answer.empty() ? -1 : std::atof(answer.c_str());
  }
  ~Follower() {
    if (process.hProcess) {
      TerminateProcess(process.hProcess, 0);
      WaitForSingleObject(process.hProcess, 5000);
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
    if (to) CloseHandle(to);
    if (from) CloseHandle(from);
  }
};

// What one thread layout spent following the drag over a phase: CPU milliseconds and moves of
// the chat window, and the seconds they took.
struct Spent {
  double cpu_ms = 0, moves = 0, seconds = 0;
  double per_second() const { return seconds > 0 ? cpu_ms / seconds : 0; }
  double per_move() const { return moves > 0 ? cpu_ms / moves : 0; }
};

template <typename Read>
Spent spend(Read cpu_ms, const std::atomic<int>& moves, int seconds) {
  const double c0 = cpu_ms(), start = now_ms();
  const int m0 = moves.load();
  Sleep(static_cast<DWORD>(seconds) * 1000);
  return {cpu_ms() - c0, static_cast<double>(moves.load() - m0), (now_ms() - start) / 1000.0};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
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
  const int rounds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 6;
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
  // The program's layout: the docking thread, and the hook on the event loop's thread.
  auto program_docking = [&] {
    auto loop = std::make_unique<Loop>(app, hook_wake);
    if (!webui::start_docking_hook(app, hook_wake)) std::fprintf(stderr, "docking_bench: no window-event hook\n");
    return loop;
  };
  auto end_docking = [&](std::unique_ptr<Loop>& loop) {
    webui::stop_docking_hook(app);
    loop.reset();
  };

  std::printf("docking bench: %d s per phase, Wine desktop 1280x800 at 96 DPI\n", seconds);
  const auto bench_dir = chat_lab::module_dir();
  chat_lab::Lab lab(bench_dir.parent_path() / L"tests" / L"wine" / L"fake_chat.exe");
  chat_lab::FakeChat* chat = nullptr;
  {
    auto loop = program_docking();
    Threads t{open_thread(loop->id), open_thread(loop_id)};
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
    end_docking(loop);
  }

  // The same drag throughout, followed in turn by the program and by the floor.
  std::atomic<bool> dragging{true};
  std::atomic<int> moves{0};
  std::thread mover([&] {
    for (int step = 0; dragging; ++step) {
      const int x = 60 + (step * 3) % 160;
      SetWindowPos(chat->hwnd, nullptr, x, 100 + (step % 40), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ++moves;
      Sleep(16);
    }
  });
  // Paired rounds, the order turned each round so that a drift of the machine's load favours
  // neither; each round's ratio compares the CPU time per move of the chat window, as the load
  // also changes how many moves a second the drag makes.
  std::vector<double> program_rates, floor_rates, move_rates, ratios;
  for (int round = 0; round < rounds; ++round) {
    Spent program, floor;
    for (const bool program_turn : {round % 2 == 0, round % 2 != 0}) {
      if (program_turn) {
        auto loop = program_docking();
        Threads t{open_thread(loop->id), open_thread(loop_id)};
        Sleep(500);
        program = spend([&] { return t.cpu_ms(); }, moves, seconds);
        end_docking(loop);
      } else {
        // The panel out of the way: the follower's window would slide over it on every move, and
        // the uncovered parts be drawn again.
        shell::hide_window(app, "float");
        Follower follower;
        if (!follower.start((bench_dir / L"dock_follower.exe").wstring(), chat->hwnd)) {
          std::fprintf(stderr, "docking_bench: the minimal follower did not start\n");
          return 1;
        }
        Sleep(500);
        floor = spend([&] { return follower.cpu_ms(); }, moves, seconds);
      }
    }
    program_rates.push_back(program.per_second());
    floor_rates.push_back(floor.per_second());
    move_rates.push_back((program.moves + floor.moves) / (program.seconds + floor.seconds));
    ratios.push_back(floor.per_move() > 0 ? program.per_move() / floor.per_move() : 0);
    std::printf("%-44s program %6.2f ms/s   floor %6.2f ms/s   ratio %.2f   (%.0f and %.0f moves/s)\n",
                ("following a dragged chat window, round " + std::to_string(round + 1)).c_str(), program.per_second(),
                floor.per_second(), ratios.back(), program.moves / program.seconds, floor.moves / floor.seconds);
  }
  dragging = false;
  mover.join();
  std::printf("%-44s program %6.2f ms/s   floor %6.2f ms/s   at %.0f moves/s\n",
              "following a dragged chat window, medians", median(program_rates), median(floor_rates),
              median(move_rates));
  std::printf("%-44s %.2f (target: at most 1.10)\n", "program / floor, per move (median of rounds)", median(ratios));

  {
    auto loop = program_docking();
    Sleep(500);
    print_delays("move to follow, hook and polling", delays(chat->hwnd, panel, samples), samples);
    end_docking(loop);
  }
  {
    // A loop that no hook wakes and no hook follows for: the 20-pass poll alone.
    Loop loop(app, no_wake);
    print_delays("move to follow, polling only", delays(chat->hwnd, panel, samples), samples);
  }
  std::fflush(stdout);
  ExitProcess(0);
}
