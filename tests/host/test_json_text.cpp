// The gate in front of the JSON parser: what it refuses before the parser runs (a byte-order
// mark, a NUL byte, nesting too deep) and that brackets inside strings are not nesting; and every
// reader of outside JSON taking a text nested too deep the way it takes a malformed one.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "app/saved_session.h"
#include "cloud/api_envelope.h"
#include "common/json_text.h"
#include "library/panel_document.h"
#include "library/script_import.h"
#include "session/session_check.h"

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

TEST(JsonText, TheReasonOfARefusal) {
  struct Case {
    string text;
    const char* reason;  // a part of the error text
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "byte-order mark"},
      {string("{}\0", 3), "NUL"},
      {nested(257), "deeper than 256"},
      {"{\"a\":", "parse error"},
      {"[1e999]", "1e999"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(vel::parse_json(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(vel::parse_json("[1]", error), nlohmann::json::array({1}));
  EXPECT_EQ(error, "");
}

// A server, a file or a page that sends 20,000 levels: each reader refuses before building the
// value (whose copy or walk would overflow a thread's stack) and gives what it gives for text
// that is not JSON at all.
TEST(JsonReaders, TextNestedTooDeepReadsAsMalformed) {
  struct Reader {
    const char* name;
    string before, after;  // around the deep value: the rest of the reader's usual text
    std::function<string(const string&)> read;  // the reader's outcome in words
  };
  const auto answer = [](int status, const string& body) {
    cloud::HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
  };
  const auto check = [](const session::SessionCheck& c) {
    return std::to_string(static_cast<int>(c.outcome)) + " " + c.message;
  };
  const auto result = [](const cloud::ApiResult& r) { return (r.ok ? "ok " : "failed ") + r.error; };
  const Reader readers[] = {
      {"start-up check", R"({"code":0,"message":"ok","data":{"user":)", "}}",
       [&](const string& t) { return check(session::session_check_from(answer(200, t))); }},
      {"AI answer", R"({"code":0,"message":"ok","data":{"text":)", "}}",
       [&](const string& t) {
         const cloud::ApiResult r = cloud::interpret_ai_envelope(200, t);
         // The parser's own words differ between the cases; the path is what counts.
         return (r.ok ? "ok " : "failed ") + r.error.substr(0, r.error.find("：") + std::string("：").size());
       }},
      {"native panel answer", R"({"code":0,"data":)", "}",
       [&](const string& t) { return result(cloud::panel_result_from(answer(200, t))); }},
      {"session file", R"({"token":"tok","user":)", "}",
       [](const string& t) { return app::saved_token_text(t).value_or("(no saved session)"); }},
      {"data document", R"({"schema":3,"templates":)", "}",
       [](const string& t) { return library::load_panel_data(t).empty() ? string("(nothing read)") : string("read"); }},
      {"import file", R"({"templates":)", "}",
       [](const string& t) { return string(library::read_import_file("话术.json", t, nullptr).warning.value_or("rows")); }},
  };
  const string malformed = "{\"code\":0,";
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    const string expected = r.read(malformed);
    EXPECT_EQ(r.read(r.before + nested(20'000, "1") + r.after), expected) << "arrays";
    EXPECT_EQ(r.read(r.before + objects(20'000) + r.after), expected) << "objects";
    EXPECT_NE(r.read(r.before + nested(200, "1") + r.after), expected) << "a deep value within the bound is read";
  }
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
