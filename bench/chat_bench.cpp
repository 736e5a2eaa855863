// Time from a paste or send call to the text arriving in a stand-in chat program (its input box
// changed, or Enter pressed on the text), median over repeated runs. Run it with
// bench/run.sh chat; the optional argument is the number of runs (default 15).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "chat/chat_finder_win.h"
#include "chat/delivery.h"
#include "wine/chat_lab.h"

namespace {

using bench::median;

double ms_between(int64_t from, int64_t to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to - from) * 1000.0 / static_cast<double>(f.QuadPart);
}

int64_t ticks() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

struct Series {
  std::vector<double> call;     // until the call returned
  std::vector<double> arrival;  // until the fake saw the text (paste) or the Enter (send)
};

void print(const char* name, const Series& s, int runs) {
  if (s.arrival.empty()) {
    std::printf("%-16s no run arrived\n", name);
    return;
  }
  std::printf("%-16s arrival median %7.1f ms (min %6.1f, max %6.1f)  call median %7.1f ms  n=%zu/%d\n", name,
              median(s.arrival), *std::min_element(s.arrival.begin(), s.arrival.end()),
              *std::max_element(s.arrival.begin(), s.arrival.end()), median(s.call), s.arrival.size(), runs);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
  chat_lab::Lab lab(chat_lab::module_dir().parent_path() / L"tests" / L"wine" / L"fake_chat.exe");
  chat_lab::FakeChat* chat = lab.start({});
  if (!chat) {
    std::fprintf(stderr, "chat_bench: the stand-in chat program did not start\n");
    return 1;
  }
  auto& decoy = chat_lab::Decoy::get();

  Series paste, send;
  for (int i = 0; i < runs; ++i) {
    const std::string text = "基准粘贴 " + std::to_string(i);
    decoy.bring_to_front();  // every run starts with another window in front
    const int64_t start = ticks();
    const auto result = chat::paste_to_wechat(text);
    const int64_t returned = ticks();
    const auto r = chat->wait_for([&](const chat_lab::Report& r) { return r.text.ends_with(text); });
    if (!result.ok || !r.text.ends_with(text)) {
      std::fprintf(stderr, "paste run %d failed: %s\n", i, result.text.c_str());
      continue;
    }
    paste.call.push_back(ms_between(start, returned));
    paste.arrival.push_back(ms_between(start, r.changed));
  }
  for (int i = 0; i < runs; ++i) {
    const std::string text = "基准发送 " + std::to_string(i);
    decoy.bring_to_front();
    const int before = chat->report().enters;
    const int64_t start = ticks();
    const auto result = chat::send_to_wechat(text);
    const int64_t returned = ticks();
    const auto r = chat->wait_for([&](const chat_lab::Report& r) { return r.enters > before; });
    if (!result.ok || !r.sent.ends_with(text)) {
      std::fprintf(stderr, "send run %d failed: %s\n", i, result.text.c_str());
      continue;
    }
    send.call.push_back(ms_between(start, returned));
    send.arrival.push_back(ms_between(start, r.entered));
  }
  print("paste_to_wechat", paste, runs);
  print("send_to_wechat", send, runs);
  std::fflush(stdout);
  ExitProcess(0);  // the decoy window's thread ends with the process
}
