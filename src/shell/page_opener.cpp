// The page opener's setting and the command line of an app window.
#include "shell/page_opener.h"

#include <fmt/format.h>

namespace shell {

PageOpenerChoice page_opener_choice(std::optional<std::string_view> setting) {
  using Kind = PageOpenerChoice::Kind;
  if (!setting) return {};
  const std::string_view s = *setting;
  if (s == "none") return {Kind::Nothing, {}};
  for (const auto& [prefix, kind] : {std::pair{std::string_view("record:"), Kind::Record},
                                     std::pair{std::string_view("app:"), Kind::AppWindow}}) {
    if (s.starts_with(prefix)) return {kind, std::string(s.substr(prefix.size()))};
  }
  return {};
}

std::string quote_command_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: doubled there, and the quote itself escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  // Before the closing quote they are doubled too, or the last one would escape it.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string app_window_command_line(std::string_view program, std::string_view address, int width, int height) {
  return fmt::format("{} {} {}", quote_command_argument(program), quote_command_argument(fmt::format("--app={}", address)),
                     fmt::format("--window-size={},{}", width, height));
}

}  // namespace shell
