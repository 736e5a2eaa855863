// File-name rules of the export command, and the full upper-casing its default label needs.
#include "storage/export_name.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/case_map.h"
#include "common/text.h"

namespace storage {

namespace {

using UpperRun = vel::CaseRun;
using UpperMulti = vel::CaseMulti;
#include "storage/upper_case_table.inc"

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
    vel::append_case_mapped(out, *c, kUpperRuns, kUpperMulti);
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
