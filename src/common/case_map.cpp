// Look-ups in a case table.
#include "common/case_map.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace vel {

// Maps characters through two sorted tables by binary search, and finds the range around a
// character that needs no mapping. Both functions try the multi-character entries first, then the
// last run starting at or before the character. Unsorted tables would make them miss entries
// silently.
void append_case_mapped(std::string& out, char32_t c, std::span<const CaseRun> runs, std::span<const CaseMulti> multi) {
  const auto m = std::lower_bound(multi.begin(), multi.end(), c, [](const CaseMulti& e, char32_t v) { return e.from < v; });
  if (m != multi.end() && m->from == c) {
    for (char32_t to : m->to)
      if (to) append_utf8(out, to);
    return;
  }
  auto run = std::upper_bound(runs.begin(), runs.end(), c, [](char32_t v, const CaseRun& r) { return v < r.first; });
  if (run != runs.begin()) {
    --run;
    // A run from 0x100 with stride 2 and count 3 holds 0x100, 0x102 and 0x104; 0x101 fails the
    // remainder test, 0x106 the count.
    const char32_t offset = c - run->first;
    if (offset % run->stride == 0 && offset / run->stride < run->count) {
      append_utf8(out, static_cast<char32_t>(static_cast<int32_t>(c) + run->delta));
      return;
    }
  }
  append_utf8(out, c);
}

std::optional<CaseStretch> unchanged_stretch(char32_t c, std::span<const CaseRun> runs,
                                             std::span<const CaseMulti> multi) {
  const auto m = std::lower_bound(multi.begin(), multi.end(), c, [](const CaseMulti& e, char32_t v) { return e.from < v; });
  if (m != multi.end() && m->from == c) return std::nullopt;
  // Starts with all of Unicode and narrows to the nearest entries on either side: between a run
  // ending at 0x5A and one starting at 0x61, 0x5D gives 0x5B to 0x60.
  CaseStretch s{0, 0x10FFFF};
  if (m != multi.end()) s.last = m->from - 1;
  if (m != multi.begin()) s.first = std::prev(m)->from + 1;
  const auto next = std::upper_bound(runs.begin(), runs.end(), c, [](char32_t v, const CaseRun& r) { return v < r.first; });
  if (next != runs.end()) s.last = std::min<char32_t>(s.last, next->first - 1);
  if (next != runs.begin()) {
    const CaseRun& run = *std::prev(next);
    const char32_t end = run.first + (run.count - 1) * run.stride;  // the run's last changed character
    if (c <= end) {
      if ((c - run.first) % run.stride == 0) return std::nullopt;
      return CaseStretch{c, c};  // stepped over by the run; its neighbours change
    }
    s.first = std::max<char32_t>(s.first, end + 1);
  }
  return s;
}

}  // namespace vel
