// The gate in front of the JSON parser: what it refuses before the parser runs (a byte-order
// mark, a NUL byte, nesting too deep) and that brackets inside strings are not nesting.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/json_text.h"

namespace {

using std::string;

// Counts the events of a stream parse; stops when asked to.
struct Counter final : nlohmann::json_sax<nlohmann::json> {
  int values = 0;
  bool null() override { return ++values > 0; }
  bool boolean(bool) override { return ++values > 0; }
  bool number_integer(number_integer_t) override { return ++values > 0; }
  bool number_unsigned(number_unsigned_t) override { return ++values > 0; }
  bool number_float(number_float_t, const string_t&) override { return ++values > 0; }
  bool string(string_t&) override { return ++values > 0; }
  bool binary(binary_t&) override { return ++values > 0; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

string nested(int depth, const string& inner = "") { return string(depth, '[') + inner + string(depth, ']'); }

// {"a":{"a":...{}...}}, `depth` objects deep.
string objects(int depth) {
  string open, close;
  for (int i = 1; i < depth; ++i) {
    open += "{\"a\":";
    close += "}";
  }
  return open + "{}" + close;
}

TEST(JsonText, WhatTheGateRefusesAndWhatItLetsThrough) {
  struct Case {
    const char* why;
    string text;
    bool ok;
  };
  const Case cases[] = {
      {"a value with white space around it", " \r\n\t{\"a\":[1,\"x\"]} \n", true},
      {"a bare scalar", "42", true},
      {"empty text", "", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"byte-order mark after white space is a syntax error too", " \xEF\xBB\xBF{}", false},
      {"NUL after the value", string("{}\0{", 3), false},
      {"NUL inside a string", string("[\"a\0b\"]", 7), false},
      {"an escaped NUL is text", R"(["a\u0000b"])", true},
      {"256 levels", nested(256), true},
      {"257 levels", nested(257), false},
      {"objects count as levels", nested(199, objects(57)), true},
      {"objects count as levels, one too deep", nested(200, objects(57)), false},
      {"mixed, within the bound", "{\"a\":" + nested(255) + "}", true},
      {"mixed, one too deep", "{\"a\":" + nested(256) + "}", false},
      {"brackets inside a string are text", "[\"" + string(1000, '[') + "\"]", true},
      {"an escaped quote does not end the string", R"([")" + string("\\\"") + string(1000, '{') + R"("])", true},
      {"an escaped backslash does", R"(["\\")" + string(",") + nested(300) + "]", false},
      {"100,000 arrays", nested(100000), false},
      {"100,000 unclosed arrays", string(100000, '['), false},
      {"a number beyond a double", "[1e999]", false},
      {"comments", "/**/[]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(vel::parse_json(c.text).has_value(), c.ok);
    Counter counter;
    EXPECT_EQ(vel::sax_parse_json(c.text, counter), c.ok);
  }
  EXPECT_EQ(*vel::parse_json(R"(["a\u0000b"])"), nlohmann::json::array({string("a\0b", 3)}));
}

TEST(JsonText, SignedSixtyFourBitIntegers) {
  using nlohmann::json;
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"7", 7},
      {"-7", -7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"7.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"7\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(vel::json_int64(*vel::parse_json(c.text)), c.value) << c.text;
}

}  // namespace
