// Where pages go: the forms of VELMARINTH_PAGE_OPENER, and the command line of an app window,
// quoted so that the started program reads back exactly the arguments it was given.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/page_opener.h"

namespace {

using shell::PageOpenerChoice;
using Kind = PageOpenerChoice::Kind;

// Matching is exact: only lower-case none selects Nothing, while None, chromium, an empty value
// and no value fall back to the system handler. After record: or app: the rest is the target
// whole, further colons included, and may be empty.
TEST(PageOpener, ReadsEachFormOfTheSetting) {
  struct Case { std::optional<std::string> setting; Kind kind; std::string target; };
  const Case cases[] = {
      {std::nullopt, Kind::SystemHandler, ""},
      {"", Kind::SystemHandler, ""},
      {"None", Kind::SystemHandler, ""},
      {"chromium", Kind::SystemHandler, ""},
      {"none", Kind::Nothing, ""},
      {"record:C:\\Temp\\pages.txt", Kind::Record, "C:\\Temp\\pages.txt"},
      {"app:Z:\\work\\scripts\\open-page", Kind::AppWindow, "Z:\\work\\scripts\\open-page"},
      {"app:", Kind::AppWindow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    const PageOpenerChoice got = shell::page_opener_choice(c.setting);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.target, c.target);
  }
}

// How a Windows program's start-up code splits its command line (the rules of
// CommandLineToArgvW for the arguments after the program name).
std::vector<std::string> split_like_windows(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::string arg;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
      // Backslashes are counted first because a quote after them changes their meaning: three and
      // a quote give one backslash and a literal quote, while two and a quote give one backslash
      // and switch the quoting.
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // A doubled quote inside quotes stores one; the step below skips its twin, and quoting
          // stays on.
          arg.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
      } else {
        arg.append(slashes, '\\');
        // The line ended in backslashes, already stored; reading on would append the string's
        // terminating NUL.
        if (i == line.size()) break;
        arg.push_back(line[i]);
      }
    }
    out.push_back(arg);
  }
  return out;
}

// Quotes are added for an empty argument, a blank or a quote; backslashes alone need none.
TEST(PageOpener, QuotesArgumentsSoTheyAreReadBackWhole) {
  struct Case { std::string arg; std::string quoted; };
  const Case cases[] = {
      {"--window-size=380,680", "--window-size=380,680"},
      {"Z:\\work\\scripts\\open-page", "Z:\\work\\scripts\\open-page"},
      {"C:\\Program Files\\Engine\\engine.exe", "\"C:\\Program Files\\Engine\\engine.exe\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"ends in a folder\\", "\"ends in a folder\\\\\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const std::string quoted = shell::quote_command_argument(c.arg);
    EXPECT_EQ(quoted, c.quoted);
    // Reading the text back proves its meaning: in the folder case an undoubled last backslash
    // would turn the closing quote into a literal one.
    EXPECT_EQ(split_like_windows("x " + quoted), (std::vector<std::string>{"x", c.arg}));
  }
}

TEST(PageOpener, AnAppWindowGetsTheAddressAndTheWindowSize) {
  const std::string line = shell::app_window_command_line("C:\\Program Files\\Engine\\engine.exe",
                                                          "http://127.0.0.1:5173/__w/0af3/float.html", 380, 680);
  // The path holds a space, so this fails unless the program name is quoted as well.
  EXPECT_EQ(split_like_windows(line),
            (std::vector<std::string>{"C:\\Program Files\\Engine\\engine.exe",
                                      "--app=http://127.0.0.1:5173/__w/0af3/float.html", "--window-size=380,680"}));
}

}  // namespace
