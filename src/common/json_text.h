// Reading JSON text that comes from outside the program (files, server answers, imported files):
// one gate in front of the parser, as a tree or as a stream of events, with a bound on nesting so
// that hostile text cannot make the program build, walk, copy or print a value of unbounded depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vel {

// Arrays and objects nested deeper than this make the text unreadable.
inline constexpr int kJsonDepthLimit = 256;

// Exactly one JSON value, optionally surrounded by spaces, tabs, carriage returns and line
// feeds. nullopt for anything else: a syntax error, text after the value (a NUL byte included),
// invalid UTF-8 in a string, a leading byte-order mark, a number beyond the range of a double
// (1e999), or nesting deeper than kJsonDepthLimit. Integers that do not fit a signed 64-bit
// value stay as the library holds them (unsigned, or a float beyond 2^64); a reader that wants a
// signed 64-bit integer checks with json_int64.
std::optional<nlohmann::json> parse_json(std::string_view text);
// The same, with the reason of a refusal in `error` for readers that show it: the parser's own
// text, or which of the bounds above the text broke.
std::optional<nlohmann::json> parse_json(std::string_view text, std::string& error);

// The same text read as a stream of events into `sax`, for readers that keep only part of a
// large value and need no tree of it: false when the text is refused or the handler stopped.
bool sax_parse_json(std::string_view text, nlohmann::json_sax<nlohmann::json>& sax);

// The value as a signed 64-bit integer when it is a JSON integer (written without fraction or
// exponent) within -2^63 .. 2^63-1; nullopt for every other value.
std::optional<int64_t> json_int64(const nlohmann::json& value);

}  // namespace vel
