// UTF-8 walking, Unicode White_Space, and UTF-8/UTF-16 conversion without any platform call.
#include "common/text.h"

#include <cstdint>
#include <cstring>

namespace vel {

size_t code_point_count(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) {
    const size_t at = pos;
    // A failed decode leaves `pos` where it was, so the walk steps one byte itself. A three-byte
    // character cut after two bytes therefore counts as two.
    if (!next_code_point(s, pos) || pos <= at) pos = at + 1;
  }
  return n;
}

bool is_valid_utf8(std::string_view s) {
  // Runs of ASCII, most of a data document's JSON, are passed eight bytes at a time.
  size_t pos = 0;
  while (pos < s.size()) {
    while (pos + 8 <= s.size()) {
      uint64_t word;
      std::memcpy(&word, s.data() + pos, 8);
      // The mask tests the top bit of all eight bytes at once; one set bit means a non-ASCII byte,
      // and the decoder below takes over for one code point before the fast run is tried again.
      if (word & 0x8080808080808080ull) break;
      pos += 8;
    }
    // The fast run may have reached the end, where next_code_point also returns nullopt; without
    // the size check, valid text would be reported as invalid.
    if (pos < s.size() && !next_code_point(s, pos)) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    if (next_code_point(s, pos)) {
      out.append(s.substr(start, pos - start));
    } else {
      // The replacement takes three bytes in place of one, so the result can outgrow the reserved
      // size.
      append_utf8(out, 0xFFFD);
      pos = start + 1;
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t p = begin;
    auto c = next_code_point(s, p);
    if (!c || !is_unicode_space(*c)) break;
    begin = p;
  }
  // `keep` marks the end of the last character that is not a space, so inner spaces survive: for "
  // a b " begin is 1, keep moves to 2 and then 4, and the result is "a b".
  size_t end = begin, keep = begin;
  while (end < s.size()) {
    auto c = next_code_point(s, end);
    // At malformed bytes the walk cannot go on, so the rest is kept whole, trailing spaces
    // included.
    if (!c) { keep = s.size(); break; }
    if (!is_unicode_space(*c)) keep = end;
  }
  return s.substr(begin, keep - begin);
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// The value is not checked here: a surrogate would be written as three bytes, so utf16_to_utf8
// replaces unpaired ones before calling.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Each half of a pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      // The extra increment skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    auto c = next_code_point(s, pos);
    // The decoder does not advance on failure; without this step the loop would never end.
    if (!c) { c = 0xFFFD; ++pos; }
    if (*c >= 0x10000) {
      // The reverse split: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
      // lower ten bits 0x200 give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(*c));
    }
  }
  return out;
}

}  // namespace vel
