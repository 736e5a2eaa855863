// The bounded JSON parse, as a tree or as a stream of events, and the signed 64-bit integer test.
#include "common/json_text.h"

#include <algorithm>
#include <limits>

namespace vel {

namespace {

// The deepest nesting of arrays and objects in the text, counting brackets outside strings. For
// every prefix that the parser accepts, it sees the same strings and so the same depth; where the
// text stops being JSON the parser stops too. Stops counting once past the limit.
int nesting_depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > kJsonDepthLimit) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Why the text is refused before parsing; nullptr when the parser may read it.
const char* inadmissible_json_text(std::string_view text) {
  // The library would skip a byte-order mark silently; text that starts with one is not JSON here.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return "a byte-order mark before the value";
  // The library ends its input at a NUL byte, which would let anything follow it. No JSON text
  // holds one: inside strings it must be escaped.
  if (text.find('\0') != std::string_view::npos) return "a NUL byte in the text";
  // Refused before parsing, so that nothing of a deep value is ever built or walked.
  static_assert(kJsonDepthLimit == 256, "the text below names the limit");
  if (nesting_depth(text) > kJsonDepthLimit) return "arrays and objects nested deeper than 256 levels";
  return nullptr;
}

}  // namespace

std::optional<nlohmann::json> parse_json(std::string_view text) {
  if (inadmissible_json_text(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                               /*ignore_comments=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error) {
  if (const char* refused = inadmissible_json_text(text)) {
    error = refused;
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true,
                                 /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

bool sax_parse_json(std::string_view text, nlohmann::json_sax<nlohmann::json>& sax) {
  if (inadmissible_json_text(text)) return false;
  return nlohmann::json::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json,
                                   /*strict=*/true, /*ignore_comments=*/false);
}

std::optional<int64_t> json_int64(const nlohmann::json& value) {
  // Non-negative integers are held as unsigned: one above 2^63-1 is no signed 64-bit value.
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

}  // namespace vel
