// Bodies of the web panel's window commands: close, collapse into the ball, restore, pin, the
// log-in link, and the two that only tell the pages something.
#include "webui/float_commands.h"

#include "docking/panel_flags.h"
#include "chat/chat_finder_win.h"
#include "webui/login_window.h"
#include "webui/float_window.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "config/identity.h"

namespace webui {

namespace {

using shell::ArgReader;
using shell::CommandContext;
using shell::PageReply;

// Both collapse paths: the calling window goes into the ball and docking keeps its hands off it.
void collapse_into_ball(shell::App& app, std::string_view label) {
  shell::state<docking::BallState>(app).value.exchange(true);
  docking::COLLAPSED_BY_SNAP.exchange(false);
  shell::hide_window(app, label);
  ball_show();
  chat::LAST_DOCKED_CHAT_HWND.exchange(nullptr);
  schedule_float_unload(app);
}

PageReply close_window(CommandContext& ctx, ArgReader&) {
  if (ctx.window == config::kFloatLabel) {
    close_float(*ctx.app);
    return PageReply::ok();
  }
  shell::shared<docking::ManualShowState>(ctx).value.exchange(false);
  shell::hide_window(*ctx.app, ctx.window);
  // While logged in the ball may stand for a collapsed panel: hiding it would leave the user
  // with neither panel nor ball.
  if (!shell::shared<session::AuthState>(ctx).has_token()) ball_hide();
  schedule_float_unload(*ctx.app);
  return PageReply::ok();
}

PageReply minimize_window(CommandContext& ctx, ArgReader&) {
  shell::shared<docking::ManualShowState>(ctx).value.exchange(false);
  collapse_into_ball(*ctx.app, ctx.window);
  return PageReply::ok();
}

PageReply restore_float(CommandContext& ctx, ArgReader&) {
  shell::shared<docking::ManualShowState>(ctx).value.exchange(true);
  docking::COLLAPSED_BY_SNAP.exchange(false);
  docking::CHAT_HIDDEN_NOTED.exchange(false);
  show_float(*ctx.app, true);
  ball_hide();
  shell::shared<docking::BallState>(ctx).value.exchange(false);
  return PageReply::ok();
}

PageReply toggle_always_on_top(CommandContext& ctx, ArgReader& args) {
  const bool on = args.boolean("on");
  if (!args.ok()) return PageReply::reject(args.error());
  shell::set_window_always_on_top(*ctx.app, ctx.window, on);
  shell::shared<docking::TopmostState>(ctx).value.exchange(on);
  return PageReply::ok();
}

PageReply open_login(CommandContext& ctx, ArgReader&) {
  show_login_window(*ctx.app);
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

constexpr shell::CommandRow kRows[] = {
    {"close_window", close_window},
    {"minimize_window", minimize_window},
    {"restore_float", restore_float},
    {"toggle_always_on_top", toggle_always_on_top},
    {"focus_search", focus_search},
    {"refresh_data", refresh_data},
    {"open_login", open_login},
};

}  // namespace

void close_float(shell::App& app) {
  shell::state<docking::ManualShowState>(app).value.exchange(false);
  collapse_into_ball(app, config::kFloatLabel);
}

std::span<const shell::CommandRow> float_command_rows() { return kRows; }

}  // namespace webui
