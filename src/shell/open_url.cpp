// The checks a link passes before it reaches the browser's command line.
#include "shell/open_url.h"

#include "common/text.h"

namespace shell {

UrlCheck check_url(std::string_view url) {
  if (!vel::is_valid_utf8(url)) return {false, "链接包含非法字符"};
  const std::string_view link = vel::trim_unicode(url);
  const std::string lower = vel::ascii_lower(link);
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return {false, "只支持 http/https 链接"};
  size_t pos = 0;
  while (pos < link.size()) {
    const auto c = vel::next_code_point(link, pos);
    // NUL would cut the command line short; quotes and spaces would split the argument.
    if (!c || vel::is_unicode_space(*c) || *c == U'"' || *c == U'\'' || *c == 0) {
      return {false, "链接包含非法字符"};
    }
  }
  return {true, std::string(link)};
}

}  // namespace shell
