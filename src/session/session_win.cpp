// The session's page commands over AuthState and the session file: log-in, forced re-login,
// log-out, the session as the pages read it, and the log-in page's one-shot reason.
#include "session/session.h"

#include <thread>

#include <fmt/format.h>

#include "app/local_files.h"
#include "app/seams.h"
#include "app/states.h"
#include "common/log.h"
#include "common/text.h"
#include "session/auth_state.h"
#include "session/boot_message.h"
#include "session/session_files.h"
#include "shell/app.h"

namespace session {

namespace {

void start_thread(shell::App& app, void (*body)(shell::App&)) {
  shell::App* a = &app;
  std::thread([a, body] { body(*a); }).detach();
}

}  // namespace

std::optional<std::string> login_success(shell::App& app, const std::string& token, const std::string& user) {
  if (vel::trim_unicode(token).empty()) return "token 为空";
  auto& auth = shell::state<AuthState>(app);
  {
    const auto change = auth.lock_changes();
    auth.set_token(token);
    auth.set_user(user);
    const app::LocalPath path = app::auth_file_path(app);
    if (!path) return path.error;
    if (auto err = write_auth_file(path.path, token, user)) return err;
    vel::logf("[auth] token 已保存: {}", path_text(path.path));
  }
  start_thread(app, app::on_login_success);
  return std::nullopt;
}

void force_relogin(shell::App& app, const std::optional<std::string>& msg) {
  vel::logf("[auth] force_relogin: {}", msg.value_or(""));
  auto& auth = shell::state<AuthState>(app);
  {
    const auto change = auth.lock_changes();
    auth.set_token(std::nullopt);
    auth.set_user(std::nullopt);
    if (const app::LocalPath path = app::auth_file_path(app)) delete_auth_file(path.path);
  }
  if (const app::LocalPath data = app::data_file_path(app)) delete_data_files(data.path);
  set_login_boot_message(msg.value_or("登录已过期，请重新登录"));
  start_thread(app, app::relogin_switch_later);
}

void logout(shell::App& app) {
  vel::log_line("[auth] logout 被调用");
  auto& auth = shell::state<AuthState>(app);
  {
    const auto change = auth.lock_changes();
    auth.set_token(std::nullopt);
    auth.set_user(std::nullopt);
    if (const app::LocalPath path = app::auth_file_path(app)) {
      delete_auth_file(path.path);
      vel::log_line("[auth] 已删除 auth.json");
    }
  }
  if (const app::LocalPath data = app::data_file_path(app)) {
    delete_data_files(data.path);
    vel::logf("[auth] 已清空本地话术镜像: {}", path_text(data.path));
  }
  shell::state<app::BallState>(app).value.exchange(false);
  shell::state<app::ManualShowState>(app).value.exchange(false);
  app::clear_collapsed_by_snap();
  start_thread(app, app::logout_switch_later);
}

namespace {

shell::PageReply login_success_cmd(app::CommandContext& ctx, app::ArgReader& args) {
  const std::string token = args.string("token");
  const std::string user = args.string("user");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = login_success(*ctx.app, token, user)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply force_relogin_cmd(app::CommandContext& ctx, app::ArgReader& args) {
  const std::optional<std::string> msg = args.optional_string("msg");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  force_relogin(*ctx.app, msg);
  return shell::PageReply::ok();
}

shell::PageReply logout_cmd(app::CommandContext& ctx, app::ArgReader&) {
  logout(*ctx.app);
  return shell::PageReply::ok();
}

shell::PageReply get_auth_cmd(app::CommandContext& ctx, app::ArgReader&) {
  const auto& auth = app::shared<AuthState>(ctx);
  const auto token = auth.token();
  const auto user = auth.user();
  return shell::PageReply::ok({{"loggedIn", token.has_value()},
                               {"token", token ? nlohmann::json(*token) : nlohmann::json(nullptr)},
                               {"user", user ? nlohmann::json(*user) : nlohmann::json(nullptr)}});
}

shell::PageReply login_boot_message_cmd(app::CommandContext&, app::ArgReader&) {
  auto text = take_login_boot_message();
  return shell::PageReply::ok(text ? nlohmann::json(std::move(*text)) : nlohmann::json(nullptr));
}

constexpr app::CommandRow kRows[] = {
    {"login_success", login_success_cmd},
    {"force_relogin", force_relogin_cmd},
    {"logout", logout_cmd},
    {"get_auth", get_auth_cmd},
    {"login_boot_message", login_boot_message_cmd},
};

}  // namespace

std::span<const app::CommandRow> session_command_rows() { return kRows; }

}  // namespace session
