// The whole page-command table, and the rows that need Win32: exit_app, open_url (its body is the
// shell's link opener) and snap_to_wechat, whose placement belongs to the front of the mode.
#include <windows.h>

#include <vector>

#include "app/commands.h"
#include "app/device_id_win.h"
#include "app/states.h"
#include "chat/chat_commands.h"
#include "chat/chat_finder_win.h"
#include "cloud/cloud_commands.h"
#include "panel/native_panel_win.h"
#include "session/ai_commands.h"
#include "session/saved_login.h"
#include "session/session.h"
#include "shell/open_url.h"
#include "storage/storage_commands.h"
#include "webui/float_commands.h"
#include "webui/float_docking.h"

namespace app {

namespace {

using shell::ArgReader;
using shell::CommandContext;
using shell::CommandRow;

shell::PageReply exit_app(shell::CommandContext& ctx, shell::ArgReader&) {
  shell::exit(*ctx.app, 0);
  return shell::PageReply::ok();
}

// The native panel docks itself on its next step; the web panel is placed here and now.
shell::PageReply snap_to_wechat(shell::CommandContext& ctx, shell::ArgReader&) {
  if (NATIVE_UI_MODE.load()) {
    // The result of follow_chat_window is not looked at, so this check is what keeps the page from
    // being told the panel is docked when there is no chat window to dock to.
    if (chat::find_chat_window() == nullptr) return shell::PageReply::reject("未找到聊天窗口（请先打开微信）");
    panel::follow_chat_window();
    return shell::PageReply::ok("已吸附到聊天窗口右侧");
  }
  const webui::SnapOutcome outcome = webui::snap_to_wechat(*ctx.app);
  return outcome.ok ? shell::PageReply::ok(outcome.text) : shell::PageReply::reject(outcome.text);
}

// The argument is read before args.ok() is asked, since the reader reports a bad argument only
// through ok() and error(). A value from shell::open_url is the rejection text; an empty result
// means the link was accepted.
shell::PageReply open_url_cmd(shell::CommandContext&, shell::ArgReader& args) {
  const std::string url = args.string("url");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = shell::open_url(url)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

constexpr shell::CommandRow kWinRows[] = {
    {"open_url", open_url_cmd},
    {"exit_app", exit_app},
    {"snap_to_wechat", snap_to_wechat},
};

std::vector<shell::CommandRow> whole_table() {
  std::vector<shell::CommandRow> rows;
  // A braced list in a range-for needs one element type, hence the explicit span around the
  // kWinRows array. A subsystem's rows must be listed here to be seen by dispatch_command and
  // command_names.
  for (auto part : {std::span<const shell::CommandRow>(kWinRows), app_command_rows(), device_command_rows(), storage::storage_command_rows(),
                    cloud::cloud_command_rows(), session::session_command_rows(), session::saved_login_command_rows(),
                    session::ai_command_rows(),
                    chat::chat_command_rows(), webui::float_command_rows()})
    rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// The rows are joined on the first call and kept until the program ends; C++ makes that first
// initialization happen once even when threads race. Later calls hand out the same vector.
const std::vector<shell::CommandRow>& table() {
  static const std::vector<shell::CommandRow> rows = whole_table();
  return rows;
}

}  // namespace

// The names are views, not copies, taken from the rows of the lasting table.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const shell::CommandRow& row : table()) names.push_back(row.name);
  return names;
}

// The context lives on the stack for this one call, so a command body must not keep a reference to
// it after returning.
std::optional<shell::PageReply> dispatch_command(shell::App& app, const shell::PageCall& call) {
  shell::CommandContext ctx{&app, &shell::states(app), call.window};
  return shell::dispatch_in(table(), ctx, call);
}

}  // namespace app
