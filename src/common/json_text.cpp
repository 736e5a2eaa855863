// The bounded JSON parse and the signed 64-bit integer test.
#include "common/json_text.h"

#include <limits>

namespace vel {

std::optional<nlohmann::json> parse_json(std::string_view text) {
  // The library would skip a byte-order mark silently; text that starts with one is not JSON here.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // The library ends its input at a NUL byte, which would let anything follow it. No JSON text
  // holds one: inside strings it must be escaped.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  bool too_deep = false;
  // The callback sees every container as it opens, with the number of containers around it.
  // Discarding a container that is too deep keeps the parser from building it, while the rest
  // of the text is still checked; the result is then refused as a whole.
  const nlohmann::json::parser_callback_t guard = [&too_deep](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json&) {
    using Event = nlohmann::json::parse_event_t;
    if ((event == Event::object_start || event == Event::array_start) && depth >= kJsonDepthLimit) {
      too_deep = true;
      return false;
    }
    return true;
  };
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/false,
                                               /*ignore_comments=*/false);
  if (too_deep || value.is_discarded()) return std::nullopt;
  return value;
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
