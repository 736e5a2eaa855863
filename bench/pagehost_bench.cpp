// What the page host holds with 10 event streams open: page-command calls per second and their
// latency through the event loop, for steady callers and for a burst of 200 calls at once, each
// call on a connection of its own; beside them the event loop's round trip without HTTP. Run it
// with bench/run.sh pagehost; optional arguments: seconds of steady calls (default 5), steady
// callers (default 4).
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
    std::printf("%-34s no call was answered (asked %d)\n", name, s.asked);
    return;
  }
  auto at = [&](double q) { return s.ms[std::min(s.ms.size() - 1, static_cast<size_t>(q * static_cast<double>(s.ms.size())))]; };
  std::printf("%-34s %7.0f calls/s   p50 %6.2f ms   p99 %7.2f ms   max %7.2f ms   answered %zu/%d\n", name,
              static_cast<double>(s.ms.size()) / seconds, at(0.5), at(0.99), s.ms.back(), s.ms.size(), s.asked);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int seconds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
  const int callers = argc > 2 ? std::max(1, _wtoi(argv[2])) : 4;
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

  {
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
    char name[64];
    std::snprintf(name, sizeof name, "steady, %d callers, %d s", callers, seconds);
    print(name, steady, (now_ms() - start) / 1000.0);
  }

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

  stop = true;
  emitter.join();
  app.pages.close_window("float");  // ends the streams
  for (auto& t : streams) t.join();
  loop.stop();
  return 0;
}
