// Decoding, filtering and hashing of the management tool's outputs into the device identifier.
#include "app/device_id.h"

#include "common/sha256.h"
#include "common/text.h"

namespace app {

std::optional<std::string> decode_tool_output(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // After the FF FE mark the text is read as UTF-16, low byte first, so an odd byte count means
    // a cut-off unit and the whole output is refused.
    if (bytes.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 2; i < bytes.size(); i += 2) {
      char32_t c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
      // A low surrogate is valid only after a high one, and the pair branch below already consumes
      // those.
      if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
      if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 3 >= bytes.size()) return std::nullopt;
        const char32_t low = static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // For example D83D DE0A gives 0x10000 + 0xF400 + 0x20A = 0x1F60A. The extra step of i then
        // skips the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
      vel::append_utf8(out, c);
    }
    return out;
  }
  if (!vel::is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> source_value(HardwareSource source, std::string_view text) {
  // The first line is the column header; the value is on the second.
  const size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(first_end + 1);
  // Without a second line break, find returns npos and the rest of the text is taken.
  line = line.substr(0, line.find('\n'));
  const std::string_view value = vel::trim_unicode(line);  // also drops the tool's extra '\r'
  if (value.empty()) return std::nullopt;
  if (source == HardwareSource::Board && value == "To Be Filled By O.E.M.") return std::nullopt;
  return std::string(value);
}

std::optional<std::string> fingerprint_from_outputs(std::span<const std::optional<std::string>> outputs) {
  std::string joined;
  bool any = false;
  // Outputs pair with kHardwareSources by position, so their order must match.
  for (size_t i = 0; i < outputs.size() && i < std::size(kHardwareSources); ++i) {
    if (!outputs[i]) continue;
    const auto text = decode_tool_output(*outputs[i]);
    if (!text) continue;
    const auto value = source_value(kHardwareSources[i].source, *text);
    if (!value) continue;
    // Skipped sources leave no gap: values A, none, C join as "A|C". A source that appears or
    // vanishes therefore changes the hash.
    if (any) joined.push_back('|');
    joined += *value;
    any = true;
  }
  // Hashing an empty string would give every machine without values the same identifier.
  if (!any) return std::nullopt;
  return vel::sha256_hex(joined);
}

}  // namespace app
