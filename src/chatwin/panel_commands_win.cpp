// Bodies of the window page commands: close, collapse into the ball, restore, pin, the one-off
// snap, the log-in link, and the two that only tell the pages something.
#include "chatwin/panel_commands.h"

#include "app/seams.h"
#include "app/states.h"
#include "chatwin/chat_window.h"
#include "chatwin/docking.h"
#include "chatwin/panel_window.h"
#include "session/auth_state.h"
#include "shell/web_window.h"

namespace chatwin {

namespace {

using app::ArgReader;
using app::CommandContext;
using shell::PageReply;

// Both collapse paths: the panel goes into the ball and docking keeps its hands off it.
void collapse_into_ball(CommandContext& ctx) {
  app::shared<app::BallState>(ctx).value.exchange(true);
  COLLAPSED_BY_SNAP.exchange(false);
  shell::hide_window(*ctx.app, ctx.window);
  ball_show();
  LAST_DOCKED_CHAT_HWND.exchange(nullptr);
  app::schedule_main_window_unload(*ctx.app);
}

PageReply close_window(CommandContext& ctx, ArgReader&) {
  app::shared<app::ManualShowState>(ctx).value.exchange(false);
  if (ctx.window == "float") {
    collapse_into_ball(ctx);
    return PageReply::ok();
  }
  shell::hide_window(*ctx.app, ctx.window);
  // While logged in the ball may stand for a collapsed panel: hiding it would leave the user
  // with neither panel nor ball.
  if (!app::shared<session::AuthState>(ctx).has_token()) ball_hide();
  app::schedule_main_window_unload(*ctx.app);
  return PageReply::ok();
}

PageReply minimize_window(CommandContext& ctx, ArgReader&) {
  app::shared<app::ManualShowState>(ctx).value.exchange(false);
  collapse_into_ball(ctx);
  return PageReply::ok();
}

PageReply restore_float(CommandContext& ctx, ArgReader&) {
  app::shared<app::ManualShowState>(ctx).value.exchange(true);
  COLLAPSED_BY_SNAP.exchange(false);
  CHAT_HIDDEN_NOTED.exchange(false);
  app::show_main_ui(*ctx.app, true);
  ball_hide();
  app::shared<app::BallState>(ctx).value.exchange(false);
  return PageReply::ok();
}

PageReply toggle_always_on_top(CommandContext& ctx, ArgReader& args) {
  const bool on = args.boolean("on");
  if (!args.ok()) return PageReply::reject(args.error());
  shell::set_window_always_on_top(*ctx.app, ctx.window, on);
  app::shared<app::TopmostState>(ctx).value.exchange(on);
  return PageReply::ok();
}

PageReply snap_to_wechat_cmd(CommandContext& ctx, ArgReader&) {
  const SnapOutcome outcome = snap_to_wechat(*ctx.app);
  return outcome.ok ? PageReply::ok(outcome.text) : PageReply::reject(outcome.text);
}

PageReply open_login(CommandContext& ctx, ArgReader&) {
  app::show_login_window(*ctx.app);
  return PageReply::ok();
}

// Events to every page; a failed emit is dropped and the call still resolves.
PageReply focus_search(CommandContext& ctx, ArgReader&) {
  shell::emit(*ctx.app, "focusSearch", nullptr);
  return PageReply::ok();
}

PageReply refresh_data(CommandContext& ctx, ArgReader&) {
  shell::emit(*ctx.app, "refresh", nullptr);
  return PageReply::ok();
}

constexpr app::CommandRow kRows[] = {
    {"close_window", close_window},
    {"minimize_window", minimize_window},
    {"restore_float", restore_float},
    {"toggle_always_on_top", toggle_always_on_top},
    {"snap_to_wechat", snap_to_wechat_cmd},
    {"focus_search", focus_search},
    {"refresh_data", refresh_data},
    {"open_login", open_login},
};

}  // namespace

std::span<const app::CommandRow> panel_command_rows() { return kRows; }

}  // namespace chatwin
