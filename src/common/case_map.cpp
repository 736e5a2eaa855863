// Look-ups in a case table.
#include "common/case_map.h"

#include <algorithm>

#include "common/text.h"

namespace vel {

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
    const char32_t offset = c - run->first;
    if (offset % run->stride == 0 && offset / run->stride < run->count) {
      append_utf8(out, static_cast<char32_t>(static_cast<int32_t>(c) + run->delta));
      return;
    }
  }
  append_utf8(out, c);
}

}  // namespace vel
