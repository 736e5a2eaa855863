// Bodies of the start-up subsystem's own commands: set_snap, panel_flags, ui_ready and app_version.
#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/states.h"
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

// What a freshly built page draws its docking and pin toggles from: the program's flags, which
// outlive the page.
shell::PageReply panel_flags(shell::CommandContext& ctx, shell::ArgReader&) {
  return shell::PageReply::ok({{"snap", shell::shared<docking::SnapState>(ctx).value.load()},
                               {"topmost", shell::shared<docking::TopmostState>(ctx).value.load()}});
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
    {"panel_flags", panel_flags},
    {"ui_ready", ui_ready},
    {"app_version", app_version},
};

}  // namespace

std::span<const shell::CommandRow> app_command_rows() { return kRows; }

}  // namespace app
