// Opening a web link in the user's default browser: the checks a link must pass, and the opener.
// Used by the pages' `open_url` command and by the native panel's own links.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The trimmed link when it is an http(s) link that stays one argument of a command line (no
// white space, quote or NUL inside), else the rejection text.
struct UrlCheck {
  bool ok = false;
  std::string link_or_error;
};
UrlCheck check_url(std::string_view url);

// Hands a checked link to the system's URL protocol handler without waiting for the browser.
// Nothing on success, else the text for the user: a failed check, or "打开浏览器失败：" and the
// system's reason when the opener cannot be started.
std::optional<std::string> open_url(std::string_view url);

}  // namespace shell
