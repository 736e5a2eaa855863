// Bodies of the start-up subsystem's own commands: set_snap, ui_ready, app_version, and the
// checks of open_url.
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/states.h"
#include "common/text.h"
#include "config/identity.h"
#include "docking/panel_flags.h"
#include "webui/float_window.h"

namespace app {

namespace {

shell::PageReply set_snap(shell::CommandContext& ctx, shell::ArgReader& args) {
  const bool enabled = args.boolean("enabled");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  shell::shared<docking::SnapState>(ctx).value.exchange(enabled);
  return shell::PageReply::ok();
}

shell::PageReply ui_ready(shell::CommandContext&, shell::ArgReader&) {
  webui::UI_READY.exchange(true);
  return shell::PageReply::ok();
}

shell::PageReply app_version(shell::CommandContext&, shell::ArgReader&) {
  return shell::PageReply::ok(std::string(config::kVersion));
}

constexpr shell::CommandRow kRows[] = {
    {"set_snap", set_snap},
    {"ui_ready", ui_ready},
    {"app_version", app_version},
};

}  // namespace

std::span<const shell::CommandRow> app_command_rows() { return kRows; }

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

}  // namespace app
