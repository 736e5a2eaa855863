// Loading and saving the native panel's data document with 5,000 replies: file read, parse and
// install into the model (the window's start), and document text plus the replacing write (every
// change). Prints the median and the worst of repeated runs against the 50 ms budget of each.
// Run it with bench/run.sh library; the optional argument is the number of runs (default 20).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "common/file.h"
#include "library/panel_data_file.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;

// The replies are dealt out by remainder: i % 40 puts 125 in each of the 40 categories, and c % 4
// sends ten categories (0, 4, ... 36) to group_personal and the other thirty to group_work. Each
// text holds a line break and quotation marks, which JSON has to escape, so writing and parsing do
// that work 5,000 times over.
library::PanelModel big_library() {
  std::vector<library::SubCategory> cats;
  for (int c = 0; c < 40; ++c)
    cats.push_back({"cat_" + std::to_string(c), c % 4 ? "group_work" : "group_personal", "分类 " + std::to_string(c), c});
  std::vector<library::ReplyTemplate> scripts;
  for (int i = 0; i < 5000; ++i) {
    scripts.push_back({"srv_" + std::to_string(100000 + i), 100000 + i, "常用话术第 " + std::to_string(i) + " 条",
                       "亲，您好！关于您咨询的第 " + std::to_string(i) +
                           " 号订单，我们已经为您加急处理，预计 24 小时内发货，请您耐心等待。\n如有任何问题，"
                           "请随时联系我们，\"客服\"竭诚为您服务 😊",
                       "cat_" + std::to_string(i % 40), i % 9 == 0});
  }
  library::PanelModel m;
  library::set_panel_model(m, scripts, cats, library::default_nav_groups());
  return m;
}

// Needs at least one run, since it dereferences the smallest and largest element. The verdict
// compares the unrounded median, so 50.04 ms prints as 50.0 and still counts as MISSED, while one
// slow run among many shows only in the worst figure.
void report(const char* what, const std::vector<double>& runs) {
  const double best = *std::min_element(runs.begin(), runs.end());
  const double worst = *std::max_element(runs.begin(), runs.end());
  std::printf("%-6s median %6.1f ms  best %6.1f ms  worst %6.1f ms  (budget 50 ms: %s)  n=%zu\n", what, median(runs),
              best, worst, median(runs) <= 50 ? "met" : "MISSED", runs.size());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // _wtoi gives 0 for text that is no number; raising it to 1 keeps the series from being empty
  // when they reach report.
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps two benchmarks running at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::path(temp) / ("vel-library-bench-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "velmarinth-data.json";

  const library::PanelModel model = big_library();
  std::vector<double> saves, loads, texts, writes, reads, parses;
  size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    // This start stays put until the save is complete, so saves covers the text and the write
    // together, while write_start splits off the second part.
    auto start = Clock::now();
    const std::string text = library::panel_document_text(model.sub_cats, model.templates);
    texts.push_back(ms_since(start));
    const auto write_start = Clock::now();
    if (!library::write_panel_data_file(file, text)) {
      std::fprintf(stderr, "library_bench: the save failed\n");
      return 1;
    }
    writes.push_back(ms_since(write_start));
    saves.push_back(ms_since(start));
    bytes = text.size();

    start = Clock::now();
    const vel::FileRead read = vel::read_whole_file(file);
    reads.push_back(ms_since(start));
    const auto parse_start = Clock::now();
    // A new model each round, so no load installs over the replies of the one before.
    library::PanelModel loaded;
    library::apply_panel_data(loaded, library::load_panel_data(read.bytes ? std::string_view(*read.bytes) : ""));
    parses.push_back(ms_since(parse_start));
    loads.push_back(ms_since(start));
    // A load that lost replies would look fast, so a wrong count ends the benchmark instead of
    // being timed.
    if (loaded.templates.size() != 5000 || loaded.visible.size() != 5000) {
      std::fprintf(stderr, "library_bench: the load gave %zu replies\n", loaded.templates.size());
      return 1;
    }
  }
  std::printf("document of 5000 replies, %zu bytes\n", bytes);
  report("save", saves);
  // Each part has its own median, so the two need not add up to the save median: texts of 10, 20,
  // 30 with writes of 30, 10, 5 give 20 and 10, but the sums 40, 30, 35 give 35.
  std::printf("       of which document text %.1f ms, flushed write and rename %.1f ms (medians)\n", median(texts),
              median(writes));
  report("load", loads);
  std::printf("       of which file read %.1f ms, parse and install %.1f ms (medians)\n", median(reads), median(parses));
  std::error_code ec;
  // With the error code, a failed removal does not throw, and the printed results still end in
  // exit code 0.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
