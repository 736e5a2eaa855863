// Start-up decisions: the UI mode from VELMARINTH_PANEL and the saved token from auth.json.
#include <gtest/gtest.h>

#include "app/saved_session.h"
#include "app/ui_mode.h"

namespace {

struct UiModeCase {
  const char* name;
  std::optional<std::string> value;
  bool native;
  // Holds nullopt when nothing is to be logged, which the table expects both for an unset variable
  // and for bytes that are not UTF-8.
  std::optional<std::string> line;
};

TEST(UiMode, ChoosesFromTheVariable) {
  const std::string native_line = "[panel] 主界面实现 = 原生(零 WebView2)";
  const std::string web_line = "[panel] 主界面实现 = webview(默认)";
  // White space is trimmed and case folded before the comparison, so " NATIVE " selects the native
  // UI, but "nat ive" does not because inner spaces stay. The ideographic space takes three bytes
  // in UTF-8, so trimming only ASCII spaces would fail that row.
  const UiModeCase cases[] = {
      {"unset", std::nullopt, false, std::nullopt},
      {"lowercase", "native", true, native_line},
      {"capitals with spaces", " NATIVE ", true, native_line},
      {"mixed case, tab and newline", "\tNaTiVe\n", true, native_line},
      {"ideographic space is white space", "\u3000native\u3000", true, native_line},
      {"one more letter", "nativex", false, web_line},
      {"empty", "", false, web_line},
      {"only spaces", "   ", false, web_line},
      {"inner space", "nat ive", false, web_line},
      {"other word", "webview", false, web_line},
      {"not valid UTF-8", std::string("nat\xff" "ive"), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::string_view> v;
    // Unset and empty must stay apart: without a value `v` remains nullopt and no line is
    // expected, while "" expects the webview line. The view borrows from `c.value`, which outlives
    // the call.
    if (c.value) v = *c.value;
    const auto choice = app::choose_ui_mode(v);
    EXPECT_EQ(choice.native, c.native);
    EXPECT_EQ(choice.log_line, c.line);
  }
}

struct TokenCase {
  const char* name;
  std::string file;
  std::optional<std::string> token;
};

TEST(SavedToken, ReadsOnlyAUsableToken) {
  // A blank token counts as none, yet spaces around other text are kept: "   " gives nullopt,
  // while "  abc  " comes back with all seven characters. A wrong type, a missing key or an array
  // at the top level also gives nullopt.
  const TokenCase cases[] = {
      {"plain token", R"({"token":"abc","user":"{}"})", "abc"},
      {"spaces kept exactly", R"({"token":"  abc  "})", "  abc  "},
      {"user not needed", R"({"token":"t"})", "t"},
      {"only spaces", R"({"token":"   "})", std::nullopt},
      {"empty", R"({"token":""})", std::nullopt},
      {"number", R"({"token":42})", std::nullopt},
      {"null", R"({"token":null})", std::nullopt},
      {"missing", R"({"user":"{}"})", std::nullopt},
      {"array top level", R"([{"token":"abc"}])", std::nullopt},
      {"not JSON", "token=abc", std::nullopt},
      {"empty file", "", std::nullopt},
      {"not UTF-8", std::string("{\"token\":\"a\xff\"}"), std::nullopt},
      {"sealed text taken as is", R"({"token":"AQAAANCMnd8BFdERjHoAwE/Cl+s="})", "AQAAANCMnd8BFdERjHoAwE/Cl+s="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::saved_token_text(c.file), c.token);
  }
}

}  // namespace
