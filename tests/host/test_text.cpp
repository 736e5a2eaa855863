// UTF-8 checking: every malformed sequence is found wherever it sits against the eight-byte
// runs that pass ASCII quickly, and every well-formed text passes.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"

namespace {

TEST(Utf8Check, TheVerdictDoesNotDependOnWhereTheSequenceSits) {
  struct Case {
    const char* why;
    std::string bytes;
    bool valid;
  };
  // The last row splits its literal because a hex escape takes in every hex digit after it;
  // joined, the "abcdef" would become part of \xE8.
  const Case cases[] = {
      {"ASCII", "plain {\"json\":1}", true},
      {"Chinese", "话术：您好", true},
      {"an emoji", "\xF0\x9F\x98\x80", true},
      {"the largest code point", "\xF4\x8F\xBF\xBF", true},
      {"a lone continuation byte", "\x80", false},
      {"a cut two-byte sequence", "\xC3", false},
      {"a cut three-byte sequence", "\xE8\xAF", false},
      {"an overlong slash", "\xC0\xAF", false},
      {"an overlong three-byte form", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"beyond the largest code point", "\xF4\x90\x80\x80", false},
      {"a byte that starts nothing", "\xFF", false},
      {"a start byte before ASCII", "\xE8" "abcdefgh", false},
  };
  for (const Case& c : cases) {
    // Zero to nine leading bytes put the sequence at every offset within an eight-byte run and
    // past its end. With nothing after it, a cut sequence meets the end of the text; otherwise it
    // meets ASCII. The 13 rows thus give 520 checks.
    for (size_t before = 0; before <= 9; ++before) {
      for (size_t after : {0u, 3u, 8u, 11u}) {
        SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(before) + " bytes before, " + std::to_string(after) + " after");
        EXPECT_EQ(vel::is_valid_utf8(std::string(before, 'a') + c.bytes + std::string(after, 'z')), c.valid);
      }
    }
  }
  // Every row above has at least one byte, so the empty text needs its own check.
  EXPECT_TRUE(vel::is_valid_utf8(""));
}

}  // namespace
