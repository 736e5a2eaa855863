// Text helpers over UTF-8: validation, code-point walking, Unicode white space, ASCII case.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// Decodes one code point at `pos`, advancing it; nullopt on malformed UTF-8.
std::optional<char32_t> next_code_point(std::string_view s, size_t& pos);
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
