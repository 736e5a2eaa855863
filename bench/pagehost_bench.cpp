// What the page host holds with 10 event streams open: page-command calls per second and their
// latency through the event loop, for steady callers and for a burst of 200 calls at once, each
// call on a connection of its own; beside them the event loop's round trip without HTTP. Then the
// same steady callers while other local programs flood the page port with connections that send
// nothing and stay open, and after the flood: how soon the first call is answered and the steady
// figures again. Run it with bench/run.sh pagehost; optional arguments: seconds of steady calls
// (default 5), steady callers (default 4), seconds of the flood (default 10), connections a
// second of each of its two flooders (default 400).
#include <windows.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/app_internal_win.h"
#include "wine/page_channel.h"
#include "wine/shell_fixture.h"

namespace {

using testing_support::PageAddress;

constexpr int kStreams = 10;
constexpr int kBurst = 200;

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// One call on a connection of its own: its time in milliseconds, or -1 when it got no answer.
double call_once(const PageAddress& page, int n) {
  httplib::Client c("127.0.0.1", page.port);
  c.set_read_timeout(60, 0);
  c.set_tcp_nodelay(true);  // as browsers send
  const std::string body = nlohmann::json{{"cmd", "ping"}, {"args", {{"n", n}}}}.dump();
  const double start = now_ms();
  auto r = c.Post("/__shell/invoke", {{"X-Shell-Secret", page.secret}}, body, "application/json");
  if (!r || r->status != 200) return -1;
  return now_ms() - start;
}

struct Series {
  std::mutex lock;
  std::vector<double> ms;
  int asked = 0;
  void add(double v) {
    std::lock_guard g(lock);
    ++asked;
    if (v >= 0) ms.push_back(v);
  }
};

void print(const char* name, Series& s, double seconds) {
  std::sort(s.ms.begin(), s.ms.end());
  if (s.ms.empty()) {
    std::printf("%-42s no call was answered (asked %d)\n", name, s.asked);
    return;
  }
  auto at = [&](double q) { return s.ms[std::min(s.ms.size() - 1, static_cast<size_t>(q * static_cast<double>(s.ms.size())))]; };
  std::printf("%-42s %7.0f calls/s   p50 %6.2f ms   p99 %7.2f ms   max %7.2f ms   answered %zu/%d\n", name,
              static_cast<double>(s.ms.size()) / seconds, at(0.5), at(0.99), s.ms.back(), s.ms.size(), s.asked);
}

// Steady callers for `seconds`; `label` names the line.
void steady_calls(const PageAddress& page, int callers, double seconds, const char* label) {
  Series steady;
  std::vector<std::thread> threads;
  const double start = now_ms();
  const double end = start + seconds * 1000.0;
  for (int t = 0; t < callers; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; now_ms() < end; ++n) steady.add(call_once(page, t * 1000000 + n));
    });
  }
  for (auto& t : threads) t.join();
  char name[96];
  std::snprintf(name, sizeof name, "steady, %d callers, %.0f s%s", callers, seconds, label);
  print(name, steady, (now_ms() - start) / 1000.0);
}

// A program that opens connections to the page port at `per_second` and keeps every one open
// without sending anything, until `stop`; the count it opened and the attempts that failed.
struct Flooder {
  std::vector<SOCKET> held;
  int failed = 0;
  std::thread thread;

  void run(int port, int per_second, const std::atomic<bool>& stop) {
    thread = std::thread([this, port, per_second, &stop] {
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(static_cast<u_short>(port));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const double start = now_ms();
      for (int n = 0; !stop; ++n) {
        const double due = start + n * 1000.0 / per_second;
        while (!stop && now_ms() < due) Sleep(1);
        const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&at), sizeof(at)) != 0) {
          ++failed;
          if (s != INVALID_SOCKET) closesocket(s);
          continue;
        }
        held.push_back(s);
      }
    });
  }
  void end() {
    thread.join();
    for (SOCKET s : held) closesocket(s);
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int seconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const int callers = argc > 2 ? std::max(1, _wtoi(argv[2])) : 4;
  const int flood_seconds = argc > 3 ? std::max(1, _wtoi(argv[3])) : 10;
  const int flood_rate = argc > 4 ? std::max(1, _wtoi(argv[4])) : 400;
  SetEnvironmentVariableW(L"VELMARINTH_PAGE_OPENER", L"none");

  shell::Builder builder;
  builder.on_command = [](shell::App&, const shell::PageCall& call) -> std::optional<shell::PageReply> {
    return shell::PageReply::ok(call.args);
  };
  testing_support::LoopThread loop(std::move(builder));
  shell::App& app = *loop.app;
  const PageAddress page = testing_support::page_address(app.pages.open_window("float", "float.html"));

  // The open streams, and an event now and then on them as pages see during use.
  std::atomic<int> connected{0};
  std::vector<std::thread> streams;
  for (int i = 0; i < kStreams; ++i) {
    streams.emplace_back([&] {
      httplib::Client c("127.0.0.1", page.port);
      c.set_read_timeout(300, 0);
      bool counted = false;
      c.Get(("/__shell/events?s=" + page.secret).c_str(), [&](const char*, size_t) {
        if (!counted) ++connected;
        counted = true;
        return true;
      });
    });
  }
  for (int i = 0; i < 1000 && connected < kStreams; ++i) {
    shell::emit(app, "warmup", nullptr);
    Sleep(10);
  }
  std::atomic<bool> stop{false};
  std::thread emitter([&] {
    while (!stop) {
      shell::emit(app, "refresh", nullptr);
      Sleep(100);
    }
  });
  std::printf("page host bench: %d of %d event streams open, Wine\n", connected.load(), kStreams);

  {
    // The event loop's own round trip from another thread, without HTTP, for comparison.
    Series hop;
    const double start = now_ms();
    for (int i = 0; i < 2000; ++i) {
      const double t = now_ms();
      shell::run_on_loop(app, [] {});
      hop.add(now_ms() - t);
    }
    print("loop round trip alone", hop, (now_ms() - start) / 1000.0);
  }

  steady_calls(page, callers, seconds, "");

  {
    Series burst;
    std::latch go(kBurst + 1);
    std::vector<std::thread> threads;
    for (int n = 0; n < kBurst; ++n) {
      threads.emplace_back([&, n] {
        go.arrive_and_wait();
        burst.add(call_once(page, n));
      });
    }
    const double start = now_ms();
    go.arrive_and_wait();
    for (auto& t : threads) t.join();
    const double took = (now_ms() - start) / 1000.0;
    char name[64];
    std::snprintf(name, sizeof name, "burst of %d at once (%.2f s)", kBurst, took);
    print(name, burst, took);
  }

  {
    // The flood, with the steady callers beside it.
    std::atomic<bool> flood_over{false};
    Flooder flooders[2];
    for (Flooder& f : flooders) f.run(page.port, flood_rate, flood_over);
    steady_calls(page, callers, flood_seconds, " during the flood");
    flood_over = true;
    int opened = 0, failed = 0;
    for (Flooder& f : flooders) {
      f.end();
      opened += static_cast<int>(f.held.size());
      failed += f.failed;
    }
    const double ended = now_ms();
    std::printf("%-42s 2 flooders x %d connections/s for %d s: %d opened and held, %d refused or failed\n", "flood", flood_rate,
                flood_seconds, opened, failed);
    // The first call after it, tried again until one is answered (at most a minute).
    double answered = -1;
    for (int n = 0; now_ms() - ended < 60'000; ++n) {
      if (call_once(page, 9000000 + n) >= 0) {
        answered = now_ms() - ended;
        break;
      }
      Sleep(10);
    }
    if (answered < 0) std::printf("%-42s no call was answered within 60 s of the flood's end\n", "after the flood");
    else std::printf("%-42s the first call answered %.0f ms after the flood ended\n", "after the flood", answered);
    steady_calls(page, callers, seconds, " after the flood");
  }

  stop = true;
  emitter.join();
  app.pages.close_window("float");  // ends the streams
  for (auto& t : streams) t.join();
  loop.stop();
  return 0;
}
