// One character's full case mapping through a generated table: runs of characters that move by
// the same distance, and the characters that map to several.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vel {

// first + k * stride (k < count) maps to itself + delta.
struct CaseRun {
  char32_t first;
  uint32_t count;
  uint32_t stride;
  int32_t delta;
};
// `from` maps to the non-zero characters of `to`.
struct CaseMulti {
  char32_t from;
  char32_t to[3];
};

// Appends the UTF-8 of what `c` maps to: its multi-character entry, else the run holding it,
// else `c` itself. Both tables are sorted by their first character; runs do not overlap.
void append_case_mapped(std::string& out, char32_t c, std::span<const CaseRun> runs, std::span<const CaseMulti> multi);

// Characters `first` to `last`, each of which maps to itself.
struct CaseStretch {
  char32_t first;
  char32_t last;
};
// The widest stretch around `c` in which no character is changed by the tables (a gap between
// runs, or one character a run steps over); none when `c` itself is changed. A text mostly of
// one uncased script meets the same stretch character after character, so it is looked up once.
std::optional<CaseStretch> unchanged_stretch(char32_t c, std::span<const CaseRun> runs,
                                             std::span<const CaseMulti> multi);

}  // namespace vel
