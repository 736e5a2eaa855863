// Reading JSON text that comes from outside the program (files, server answers, imported files):
// the one parser entry, with a bound on nesting so that hostile text cannot make the program
// walk, copy or print a value of unbounded depth.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vel {

// Arrays and objects nested deeper than this make the text unreadable.
inline constexpr int kJsonDepthLimit = 256;

// Exactly one JSON value, optionally surrounded by spaces, tabs, carriage returns and line
// feeds. nullopt for anything else: a syntax error, text after the value (a NUL byte included),
// invalid UTF-8 in a string, a leading byte-order mark, a number beyond the range of a double
// (1e999), or nesting deeper than kJsonDepthLimit. Integers that do
// not fit a signed 64-bit value stay as the library holds them (unsigned, or a float beyond
// 2^64); a reader that wants a signed 64-bit integer checks with json_int64.
std::optional<nlohmann::json> parse_json(std::string_view text);

// The value as a signed 64-bit integer when it is a JSON integer (written without fraction or
// exponent) within -2^63 .. 2^63-1; nullopt for every other value.
std::optional<int64_t> json_int64(const nlohmann::json& value);

}  // namespace vel
