// File-name rules of the export command, and the full upper-casing its default label needs.
#include "storage/export_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/text.h"

namespace storage {

namespace {

struct UpperRun {
  char32_t first;
  uint32_t count;
  uint32_t stride;
  int32_t delta;
};
struct UpperMulti {
  char32_t from;
  char32_t to[3];
};
#include "storage/upper_case_table.inc"

void append_upper(std::string& out, char32_t c) {
  const auto* multi = std::lower_bound(std::begin(kUpperMulti), std::end(kUpperMulti), c,
                                       [](const UpperMulti& m, char32_t v) { return m.from < v; });
  if (multi != std::end(kUpperMulti) && multi->from == c) {
    for (char32_t u : multi->to)
      if (u) vel::append_utf8(out, u);
    return;
  }
  // Runs are sorted by their first character and do not overlap.
  const auto* run = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), c,
                                     [](char32_t v, const UpperRun& r) { return v < r.first; });
  if (run != std::begin(kUpperRuns)) {
    --run;
    const char32_t offset = c - run->first;
    if (offset % run->stride == 0 && offset / run->stride < run->count) {
      vel::append_utf8(out, static_cast<char32_t>(static_cast<int32_t>(c) + run->delta));
      return;
    }
  }
  vel::append_utf8(out, c);
}

}  // namespace

std::string upper_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto c = vel::next_code_point(text, pos);
    if (!c) {  // not reached for page text; keep the byte rather than lose it
      out.push_back(text[pos++]);
      continue;
    }
    append_upper(out, *c);
  }
  return out;
}

std::string last_path_component(std::string_view path) {
  // A drive prefix ("C:") is not part of the name: "C:report.csv" names report.csv.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  std::string_view last;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // Empty parts (doubled or trailing separators) and "." name no component.
    if (!part.empty() && part != ".") last = part;
    start = end + 1;
  }
  if (last == "..") return {};
  return std::string(last);
}

std::optional<std::string> name_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::optional<ExportTarget> export_target(std::string_view filename,
                                          const std::optional<std::string>& filter_label,
                                          const std::optional<std::string>& filter_ext) {
  if (!vel::is_valid_utf8(filename)) return std::nullopt;
  const std::string component = last_path_component(vel::trim_unicode(filename));
  ExportTarget t;
  t.name = std::string(vel::trim_unicode(component));
  if (t.name.empty()) return std::nullopt;
  if (filter_ext) {
    t.extension = *filter_ext;
  } else {
    t.extension = name_extension(t.name).value_or("txt");
  }
  t.label = filter_label ? *filter_label : upper_case(t.extension) + " 文件";
  return t;
}

}  // namespace storage
