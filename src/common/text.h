// Text helpers over UTF-8: validation, code-point walking, Unicode white space, ASCII case.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// Decodes one code point at `pos`, advancing it; nullopt on malformed UTF-8. Inline: the search
// and the case mappings call it once for every character of thousands of texts.
inline std::optional<char32_t> next_code_point(std::string_view s, size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int len;
  char32_t cp;
  if (b0 < 0x80) { pos += 1; return b0; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else return std::nullopt;
  if (pos + len > s.size()) return std::nullopt;
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += len;
  return cp;
}

bool is_valid_utf8(std::string_view s);
// The number of characters (code points) of `s`; a byte that starts no valid character counts as
// one.
size_t code_point_count(std::string_view s);
// The bytes as UTF-8 text: each byte that starts no valid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view s);
// Every character with the Unicode White_Space property.
bool is_unicode_space(char32_t c);
// Trims Unicode White_Space from both ends (input must be valid UTF-8).
std::string_view trim_unicode(std::string_view s);
std::string ascii_lower(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);
void append_utf8(std::string& out, char32_t c);
// UTF-16 (as 16-bit units) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);
std::u16string utf8_to_utf16(std::string_view s);

}  // namespace vel
