// Reading a 10,000-row CSV file in the native panel's import: decoding, the garble check of every
// record, the record reader and the row rules, from the file's bytes to the rows the worker gets.
// Once for the panel's own export (UTF-8 with a byte-order mark, multi-line contents), once for
// the same file saved in the national code page (through the system's converter). Prints the
// median and the worst of repeated runs against the 200 ms budget. Then, each in a process of its
// own, what three 40 MB files made to cost memory raise the process's peak resident size by while
// they are read: one record of commas, rows as short as a row can be, a JSON list of zeros.
// Run it with bench/run.sh panelimport; the optional argument is the number of runs (default 15).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_timing.h"
#include "common/text_win.h"
#include "library/script_csv.h"
#include "library/script_files_win.h"
#include "library/script_import.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
constexpr size_t kRows = 10000;
constexpr double kBudgetMs = 200;

// 10,000 scripts over 40 categories, each content two lines long with quotes and commas.
library::PanelModel big_library(bool with_emoji) {
  std::vector<library::SubCategory> cats;
  for (int c = 0; c < 40; ++c)
    cats.push_back({"cat_" + std::to_string(c), c % 4 ? "group_work" : "group_personal", "分类 " + std::to_string(c), c});
  std::vector<library::ReplyTemplate> scripts;
  for (size_t i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    scripts.push_back({"srv_" + n, int64_t(i), "常用话术第 " + n + " 条",
                       "亲，您好！关于您咨询的第 " + n + " 号订单，我们已经为您加急处理，预计 24 小时内发货。\r\n"
                       "如有任何问题，请随时联系我们，\"客服\"竭诚为您服务" + (with_emoji ? " 😊" : "。"),
                       "cat_" + std::to_string(i % 40), i % 9 == 0});
  }
  library::PanelModel m;
  library::set_panel_model(m, std::move(scripts), std::move(cats), library::default_nav_groups());
  return m;
}

std::string in_national_code_page(std::string_view utf8) {
  const std::wstring wide = vel::wide(utf8);
  const UINT page = library::national_code_page();
  const int n = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool measure(const char* what, const std::string& bytes, int runs) {
  std::vector<double> times;
  size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const library::ImportRead read = library::read_import_file("话术导出.csv", bytes, library::national_to_utf8);
    times.push_back(ms_since(start));
    if (read.warning) {
      std::fprintf(stderr, "panelimport_bench: %s refused: %s\n", what, std::string(*read.warning).c_str());
      return false;
    }
    rows = read.rows.size();
  }
  const double mid = median(times);
  std::printf("%-22s median %6.1f ms  worst %6.1f ms  (budget %.0f ms: %s)  %zu rows, %.1f MB, n=%zu\n", what, mid,
              *std::max_element(times.begin(), times.end()), kBudgetMs, mid <= kBudgetMs ? "met" : "MISSED", rows,
              bytes.size() / 1e6, times.size());
  return rows == kRows;
}

}  // namespace

size_t peak_resident() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) ? counters.PeakWorkingSetSize : 0;
}

constexpr size_t kHostileBytes = 40u * 1000 * 1000;
constexpr const wchar_t* kHostileKinds[] = {L"commas", L"rows", L"zeros"};

// Reads one hostile file; its bytes are made first, so the rise is the reading's alone.
int measure_hostile(std::wstring_view kind) {
  std::string bytes, path = "x.csv";
  if (kind == L"commas") {
    bytes = "h\n" + std::string(kHostileBytes, ',');
  } else if (kind == L"rows") {
    bytes = "h\n";
    while (bytes.size() < kHostileBytes) bytes += "a,,,\n";
  } else {
    path = "x.json";
    bytes = R"({"templates":[0)";
    while (bytes.size() < kHostileBytes) bytes += ",0";
    bytes += "]}";
  }
  const size_t before = peak_resident();
  const auto start = Clock::now();
  const library::ImportRead read = library::read_import_file(path, bytes, library::national_to_utf8);
  const double ms = ms_since(start);
  const double rise = (peak_resident() - before) / 1e6;
  std::printf("hostile %-7ls %5.1f MB: peak resident +%7.1f MB (%4.1f times the file), %zu rows, %.0f ms\n",
              std::wstring(kind).c_str(), bytes.size() / 1e6, rise, rise / (bytes.size() / 1e6), read.rows.size(), ms);
  return 0;
}

// Each hostile file in a fresh process: a peak, once reached, would hide the next one's.
bool hostile_in_own_processes() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  for (const wchar_t* kind : kHostileKinds) {
    std::fflush(stdout);
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" --hostile " + kind;
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (code != 0) return false;
  }
  return true;
}

int wmain(int argc, wchar_t** argv) {
  if (argc > 2 && std::wstring_view(argv[1]) == L"--hostile") return measure_hostile(argv[2]);
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
  const std::string exported = library::csv_bytes(library::export_rows(big_library(true)));
  const std::string plain = library::csv_bytes(library::export_rows(big_library(false)));
  const std::string national = in_national_code_page(std::string_view(plain).substr(3));
  std::printf("national code page %u\n", library::national_code_page());
  const bool ok = measure("UTF-8 export", exported, runs) && measure("national code page", national, runs);
  return ok && hostile_in_own_processes() ? 0 : 1;
}
