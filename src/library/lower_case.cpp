// Lower-casing over the generated table, with the one contextual rule (final sigma).
#include "library/lower_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "common/case_map.h"
#include "common/text.h"

namespace library {

namespace {

using LowerRun = vel::CaseRun;
using LowerMulti = vel::CaseMulti;
struct CodeRange {
  char32_t first;
  char32_t last;
};
#include "library/lower_case_table.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kNotText = 0xFFFFFFFF;  // a byte outside valid UTF-8

template <size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t c) {
  const auto* r = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                   [](char32_t v, const CodeRange& x) { return v < x.first; });
  return r != std::begin(ranges) && c <= std::prev(r)->last;
}

bool is_cased(char32_t c) { return in_ranges(kCased, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(kCaseIgnorable, c); }

void append_lower(std::string& out, char32_t c) { vel::append_case_mapped(out, c, kLowerRuns, kLowerMulti); }

// A capital sigma is final when a cased letter comes before it and none after it, case-ignorable
// characters (apostrophes, marks, ...) skipped on both sides.
bool sigma_is_final(const std::vector<char32_t>& text, size_t at) {
  size_t i = at;
  bool cased_before = false;
  while (i > 0) {
    const char32_t c = text[--i];
    if (c != kNotText && is_case_ignorable(c)) continue;
    cased_before = c != kNotText && is_cased(c);
    break;
  }
  if (!cased_before) return false;
  for (size_t j = at + 1; j < text.size(); ++j) {
    const char32_t c = text[j];
    if (c != kNotText && is_case_ignorable(c)) continue;
    return c == kNotText || !is_cased(c);
  }
  return true;
}

void append_lower_with_context(std::string& out, std::string_view text) {
  std::vector<char32_t> points;
  std::vector<char> raw;  // the byte behind each kNotText
  points.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    if (const auto c = vel::next_code_point(text, pos)) {
      points.push_back(*c);
      raw.push_back(0);
    } else {
      points.push_back(kNotText);
      raw.push_back(text[pos++]);
    }
  }
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i] == kNotText) out.push_back(raw[i]);
    else if (points[i] == kCapitalSigma) vel::append_utf8(out, sigma_is_final(points, i) ? kFinalSigma : kSmallSigma);
    else append_lower(out, points[i]);
  }
}

// Without a capital sigma each character maps on its own. What does not change (most of a
// Chinese text, digits, punctuation) is copied a stretch of bytes at a time, its characters
// checked against the last two unchanged stretches of the table met (Chinese text switches
// between the ideographs' and the full-width punctuation's); only characters that change are
// looked up and written one by one. A valid character's bytes are its one UTF-8 form, and a
// stray byte is kept, so the copy is what mapping each character would give.
void append_lower_plain(std::string& out, std::string_view text) {
  size_t copied = 0;  // `text` before this is in `out`
  vel::CaseStretch same{1, 0}, before{1, 0};  // none met yet
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = pos;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      ++pos;
      if (b < 'A' || b > 'Z') continue;
      out.append(text.substr(copied, at - copied));
      out.push_back(static_cast<char>(b - 'A' + 'a'));
      copied = pos;
      continue;
    }
    const auto c = vel::next_code_point(text, pos);
    if (!c) {
      ++pos;
      continue;
    }
    if (*c >= same.first && *c <= same.last) continue;
    if (*c >= before.first && *c <= before.last) {
      std::swap(same, before);
      continue;
    }
    if (const auto stretch = vel::unchanged_stretch(*c, kLowerRuns, kLowerMulti)) {
      before = same;
      same = *stretch;
      continue;
    }
    out.append(text.substr(copied, at - copied));
    append_lower(out, *c);
    copied = pos;
  }
  out.append(text.substr(copied));
}

}  // namespace

void append_lower_case(std::string& out, std::string_view text) {
  // The capital sigma is the only character whose lower case depends on its neighbours.
  if (text.find("\xCE\xA3") != std::string_view::npos) append_lower_with_context(out, text);
  else append_lower_plain(out, text);
}

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_lower_case(out, text);
  return out;
}

}  // namespace library
