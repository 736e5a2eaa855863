// Memory reclaim: settings from the environment, the pause, the idle time, which processes are
// ours, the summary line, and the decisions of one pass with faked probes.
#include <gtest/gtest.h>

#include <limits>

#include "app/memory_reclaim.h"

namespace {

using vel::ProcessEntry;
using app::ReclaimSettings;
using app::TrimResult;

// Checks memory reclaim mostly as plain functions over tables: text becomes settings, tick counts
// an idle time, a process list the pids to trim, a trim result an optional log line. The last two
// tests run a whole pass through FakeSystem, whose ports answer from its fields and record what
// the pass does, so the pause is noted down rather than slept. Each run of a pass gets a fresh
// FakeSystem, so counts and lines do not carry over.
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

TEST(ReclaimSettings, NumbersFromTheEnvironment) {
  struct Case { std::optional<std::string> value; uint64_t want; };
  // A text counts as a whole or not at all: outer whitespace, one plus sign and leading zeros
  // pass, while a bad character gives the default instead of the digits before it. One above the
  // 64-bit maximum also gives 5000; it neither saturates nor wraps.
  const Case cases[] = {
      {std::nullopt, 5000},
      {"1500", 1500},
      {"  1500  ", 1500},
      {"\t1500\n", 1500},
      {"+1500", 1500},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", kMax64},
      {"18446744073709551616", 5000},
      {"99999999999999999999999", 5000},
      {"1.5e3", 5000},
      {"-1", 5000},
      {"", 5000},
      {"+", 5000},
      {"++1", 5000},
      {"15 00", 5000},
      {"1500ms", 5000},
      {"0x10", 5000},
      {std::string("15\xff"), 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<absent>"));
    // The view borrows the string held in the table, which outlives the call.
    std::optional<std::string_view> v;
    if (c.value) v = *c.value;
    EXPECT_EQ(app::env_u64_or(v, 5000), c.want);
  }
}

TEST(ReclaimSettings, IdleSaturatesAndDebugNeedsExactlyOne) {
  struct Case { const char* idle; uint32_t want; };
  // A threshold wrapped to 0 would end the protection of a cursor resting on our window, since any
  // idle time reaches 0. Unreadable text gives this setting's own default, 3000, not the
  // interval's 5000.
  const Case idle_cases[] = {
      {"2000", 2000},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967295u},  // does not wrap to 0
      {"18446744073709551615", 4294967295u},
      {"soon", 3000},
  };
  for (const auto& c : idle_cases) {
    SCOPED_TRACE(c.idle);
    EXPECT_EQ(app::reclaim_settings(std::nullopt, c.idle, std::nullopt).idle_threshold_ms, c.want);
  }
  struct DebugCase { std::optional<std::string_view> value; bool on; };
  const DebugCase debug_cases[] = {
      {"1", true}, {" 1 ", true}, {"\u30001", true}, {std::nullopt, false}, {"true", false},
      {"yes", false}, {"01", false}, {"", false}, {"2", false},
  };
  for (const auto& c : debug_cases) {
    SCOPED_TRACE(std::string(c.value.value_or("<absent>")));
    EXPECT_EQ(app::reclaim_settings(std::nullopt, std::nullopt, c.value).debug, c.on);
  }
  const ReclaimSettings defaults = app::reclaim_settings(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(defaults.interval_ms, 5000u);
  EXPECT_EQ(defaults.idle_threshold_ms, 3000u);
}

TEST(ReclaimSettings, PauseStaysInItsRangeAndTheStartLineShowsTheValueRead) {
  struct Case { uint64_t interval, pause; };
  // The bounds are 200 ms and 24 hours (24 * 60 * 60 * 1000 = 86,400,000). 4,294,967,296 is 2^32,
  // which would become 0 if cut to 32 bits before the clamp.
  const Case cases[] = {
      {0, 200}, {50, 200}, {199, 200}, {200, 200}, {1500, 1500}, {86'400'000, 86'400'000},
      {86'400'001, 86'400'000}, {4'294'967'296, 86'400'000}, {kMax64, 86'400'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    EXPECT_EQ(app::reclaim_pause_ms(c.interval), c.pause);
  }
  ReclaimSettings s;
  s.interval_ms = 50;
  EXPECT_EQ(app::reclaim_start_line(s),
            "[mem] 内存回收线程已启动（每 50ms 检查；判据=用户没在看我们，鼠标停在我们身上且 3 秒没动也回收）");
}

TEST(ReclaimIdle, TickArithmeticWraps) {
  EXPECT_EQ(app::input_idle_ms(10'000, 7'000u), 3000u);
  // The subtraction is modulo 2^32: 0xFFFFFF00 lies 256 ticks before the wrap, and 256 + 500 =
  // 756.
  EXPECT_EQ(app::input_idle_ms(500, 0xFFFFFF00u), 756u) << "the tick count wrapped";
  // An unknown last input counts as activity just now, so a cursor on our window still holds the
  // trim off.
  EXPECT_EQ(app::input_idle_ms(10'000, std::nullopt), 0u);
}

TEST(TrimTargets, OwnProcessAndItsWebViewDescendants) {
  constexpr uint32_t kOwn = 100;
  const std::vector<ProcessEntry> list{
      {4, "System", 0},
      {100, "velmarinth.exe", 50},
      {200, "msedgewebview2.exe", 100},         // child
      {201, "MSEdgeWebView2.exe", 200},         // grandchild, other case
      {300, "msedgewebview2.exe", 999},         // another program's
      {310, "msedgewebview2.exe", 777},         // orphan: parent gone
      {320, "msedgewebview2.exe", 0},           // no parent
      {330, "msedgewebview2.exe", 330},         // its own parent
      {400, "notepad.exe", 100},                // ours, but not a web view
      {401, "msedgewebview2.exe", 400},         // below a non-web-view child of ours
      {500, "msedgewebview2.exe.bak", 100},     // other name
      {999, "otherapp.exe", 4},
      // A chain whose web view is 8 generations below us, and one 9 below.
      {601, "a.exe", 100}, {602, "a.exe", 601}, {603, "a.exe", 602}, {604, "a.exe", 603},
      {605, "a.exe", 604}, {606, "a.exe", 605}, {607, "a.exe", 606},
      {608, "msedgewebview2.exe", 607},
      {609, "a.exe", 608}, {610, "msedgewebview2.exe", 609},
  };
  // Parents are followed through processes of any name, so 401 is found by way of 400 although 400
  // itself is left out. 608 is reached in eight steps (607 down to 601, then 100); 610, ten steps
  // away, is not. The entry that is its own parent must not trap the walk.
  EXPECT_EQ(app::trim_targets(kOwn, list), (std::vector<uint32_t>{100, 200, 201, 401, 608}));
  EXPECT_EQ(app::trim_targets(kOwn, {}), (std::vector<uint32_t>{100})) << "no snapshot: own process only";
}

TEST(TrimSummary, ThresholdAndRounding) {
  constexpr uint64_t MiB = 1024 * 1024;
  struct Case { TrimResult r; std::optional<std::string> line; };
  // The size before the trim alone decides whether there is a line: one byte under 60 MiB stays
  // silent even when nearly all of it is freed. Figures round to the nearest MiB, so 100 MiB + 800
  // KiB shows as 101. Growth from 70 to 90 reports 0 returned, where an unsigned difference would
  // wrap.
  const Case cases[] = {
      {{2, 50 * MiB, 10 * MiB}, std::nullopt},
      {{2, 60 * MiB - 1, 0}, std::nullopt},
      {{2, 60 * MiB, 20 * MiB}, "[mem] 内存回收：2 个进程 60MB → 20MB（还给系统 40MB）"},
      {{3, 100 * MiB + 800 * 1024, 30 * MiB + 100 * 1024}, "[mem] 内存回收：3 个进程 101MB → 30MB（还给系统 71MB）"},
      {{1, 70 * MiB, 90 * MiB}, "[mem] 内存回收：1 个进程 70MB → 90MB（还给系统 0MB）"},
      {{0, 64 * MiB, 0}, "[mem] 内存回收：0 个进程 64MB → 0MB（还给系统 64MB）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r.before);
    EXPECT_EQ(app::trim_summary_line(c.r), c.line);
  }
}

// One pass with faked probes; records the pause, the trims and the lines.
struct FakeSystem {
  bool foreground_own = false;
  bool cursor_own = false;
  uint32_t idle = 0;
  // 10 MiB before the trim is under the summary's 60 MiB, so by default a trim adds no line of its
  // own.
  TrimResult result{1, 10 * 1024 * 1024, 5 * 1024 * 1024};
  std::vector<uint64_t> sleeps;
  int trims = 0;
  std::vector<std::string> lines;

  // The ports capture this, so the FakeSystem must outlive them and stay where it is. Fields are
  // read when a port is called, not when it is made.
  app::ReclaimPorts ports() {
    app::ReclaimPorts p;
    p.sleep = [this](uint64_t ms) { sleeps.push_back(ms); };
    p.foreground_is_own = [this] { return foreground_own; };
    p.cursor_on_own = [this] { return cursor_own; };
    p.idle_ms = [this] { return idle; };
    p.trim = [this] { ++trims; return result; };
    p.log = [this](std::string_view l) { lines.emplace_back(l); };
    return p;
  }
};

TEST(ReclaimPass, DecidesFromForegroundCursorAndIdleTime) {
  struct Case {
    const char* name;
    bool foreground_own, cursor_own;
    uint32_t idle;
    bool trims;
    std::string debug_line;
  };
  // The foreground is asked first and idle time cannot override it: 600000 ms still skips. The
  // cursor holds a trim off only below the threshold, so 2000 skips and exactly 3000 trims. With
  // the cursor elsewhere, even 10 ms idle trims.
  const Case cases[] = {
      {"our window in front, long idle", true, false, 600000, false, "[mem] 跳过回收：前台窗口是我们（用户正在用）"},
      {"our window in front, cursor on us", true, true, 0, false, "[mem] 跳过回收：前台窗口是我们（用户正在用）"},
      {"cursor on us, 2 s idle", false, true, 2000, false, "[mem] 跳过回收：鼠标停在我们窗口上（空闲 2000ms < 3000ms）"},
      {"cursor on us, 3 s idle", false, true, 3000, true, "[mem] 执行回收：前台不是我们，鼠标在不在我们身上=true，系统空闲=3000ms"},
      {"cursor elsewhere, busy user", false, false, 10, true, "[mem] 执行回收：前台不是我们，鼠标在不在我们身上=false，系统空闲=10ms"},
  };
  // The second round shows that debug changes the log alone, not the pause or the decision.
  for (bool debug : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (debug ? " (debug)" : ""));
      FakeSystem sys;
      sys.foreground_own = c.foreground_own;
      sys.cursor_own = c.cursor_own;
      sys.idle = c.idle;
      ReclaimSettings s;
      s.debug = debug;
      app::reclaim_pass(s, sys.ports());
      EXPECT_EQ(sys.sleeps, (std::vector<uint64_t>{5000})) << "every pass pauses first";
      EXPECT_EQ(sys.trims, c.trims ? 1 : 0);
      EXPECT_EQ(sys.lines, debug ? std::vector<std::string>{c.debug_line} : std::vector<std::string>{})
          << "a small trim logs no summary";
    }
  }
}

TEST(ReclaimPass, SummaryFromSixtyMebibytesAndAClampedPause) {
  FakeSystem sys;
  sys.result = {2, 60ull * 1024 * 1024, 20ull * 1024 * 1024};
  ReclaimSettings s;
  s.interval_ms = kMax64;  // would overflow a sleep and spin
  app::reclaim_pass(s, sys.ports());
  EXPECT_EQ(sys.sleeps, (std::vector<uint64_t>{app::kTrimPauseMaxMs}));
  // Debug keeps its default here, and comparing the whole list shows that the summary is the one
  // line logged.
  EXPECT_EQ(sys.lines, (std::vector<std::string>{"[mem] 内存回收：2 个进程 60MB → 20MB（还给系统 40MB）"}));
}

}  // namespace
