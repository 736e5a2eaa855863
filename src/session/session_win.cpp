// The session's page commands over AuthState and the session file: log-in, forced re-login,
// log-out, the session as the pages read it, and the log-in page's one-shot reason.
#include "session/session.h"

#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "storage/local_files.h"
#include "common/log.h"
#include "common/text.h"
#include "session/auth_state.h"
#include "session/boot_message.h"
#include "session/session_files.h"
#include "shell/app.h"

namespace session {

namespace {

// Changes the session in a fixed order: before_change runs first, then AuthState and the session
// file change together under the change lock, and the hand-over routine runs once that lock is
// released. Log-in writes the file, while forced re-login and log-out delete it along with the
// local library. The page commands below read their arguments, call these functions and turn an
// error text into a rejection. The hand-over members are read without a lock, so they must be set
// before commands can run.
SessionRoutines g_routines;  // set at start-up, before the loop runs any command

// The hand-over of a session change; the rejection text when it could not start.
std::optional<std::string> hand_over(shell::App& app, const std::function<bool(shell::App&)>& routine,
                                     std::string_view refused) {
  // An empty routine counts as success; only a routine that returns false leads to the log line
  // and the rejection.
  if (!routine || routine(app)) return std::nullopt;
  vel::logf("[auth] {}", refused);
  return std::string(refused);
}

}  // namespace

// Set by startup_verify as soon as its check has an answer, before that answer is applied to the
// session.
std::atomic<bool> STARTUP_CHECK_DONE{false};

void set_session_routines(SessionRoutines routines) { g_routines = std::move(routines); }

std::optional<std::string> login_success(shell::App& app, const std::string& token, const std::string& user) {
  // Trimming serves only this test: " abc " is stored with its spaces. A blank token returns
  // before before_change, so the current session stays as it was.
  if (vel::trim_unicode(token).empty()) return "token 为空";
  if (g_routines.before_change) g_routines.before_change();
  auto& auth = shell::state<AuthState>(app);
  {
    // Held over both the memory and the file, because startup_verify compares the token and writes
    // or deletes the same file under this lock.
    const auto change = auth.lock_changes();
    auth.set_token(token);
    auth.set_user(user);
    const storage::LocalPath path = storage::auth_file_path(app);
    if (!path) return path.error;
    if (auto err = write_auth_file(path.path, token, user)) return err;
    vel::logf("[auth] token 已保存: {}", path_text(path.path));
  }
  return hand_over(app, g_routines.on_logged_in, "登录已保存，但无法切换到主界面（系统无法启动新线程），请重试");
}

std::optional<std::string> force_relogin(shell::App& app, const std::optional<std::string>& msg) {
  vel::logf("[auth] force_relogin: {}", msg.value_or(""));
  if (g_routines.before_change) g_routines.before_change();
  auto& auth = shell::state<AuthState>(app);
  {
    const auto change = auth.lock_changes();
    auth.set_token(std::nullopt);
    auth.set_user(std::nullopt);
    // Without a path only the deletion is skipped; the session in memory is already cleared and
    // the rest goes on.
    if (const storage::LocalPath path = storage::auth_file_path(app)) delete_auth_file(path.path);
  }
  if (const storage::LocalPath data = storage::data_file_path(app)) storage::delete_data_files(data.path);
  // Stored before the hand-over, so the reason is already there when on_session_expired leads to
  // the log-in page.
  set_login_boot_message(msg.value_or("登录已过期，请重新登录"));
  return hand_over(app, g_routines.on_session_expired, "登录已失效，但无法切换到登录界面（系统无法启动新线程）");
}

std::optional<std::string> logout(shell::App& app) {
  vel::log_line("[auth] logout 被调用");
  if (g_routines.before_change) g_routines.before_change();
  auto& auth = shell::state<AuthState>(app);
  {
    const auto change = auth.lock_changes();
    auth.set_token(std::nullopt);
    auth.set_user(std::nullopt);
    if (const storage::LocalPath path = storage::auth_file_path(app)) {
      delete_auth_file(path.path);
      vel::log_line("[auth] 已删除 auth.json");
    }
  }
  if (const storage::LocalPath data = storage::data_file_path(app)) {
    storage::delete_data_files(data.path);
    vel::logf("[auth] 已清空本地话术镜像: {}", path_text(data.path));
  }
  // A rejection here concerns only the switch of window; the token, the user and the files have
  // been dealt with by now.
  return hand_over(app, g_routines.on_logged_out, "已退出登录，但无法切换到登录界面（系统无法启动新线程）");
}

namespace {

shell::PageReply login_success_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  const std::string token = args.string("token");
  const std::string user = args.string("user");
  // One test after both reads covers either argument, and it comes before login_success so that a
  // bad call changes nothing.
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = login_success(*ctx.app, token, user)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply force_relogin_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  const std::optional<std::string> msg = args.optional_string("msg");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = force_relogin(*ctx.app, msg)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply logout_cmd(shell::CommandContext& ctx, shell::ArgReader&) {
  if (auto err = logout(*ctx.app)) return shell::PageReply::reject(*err);
  return shell::PageReply::ok();
}

shell::PageReply get_auth_cmd(shell::CommandContext& ctx, shell::ArgReader&) {
  const auto& auth = shell::shared<AuthState>(ctx);
  const auto token = auth.token();
  const auto user = auth.user();
  // Absent values are sent as null, not left out: without a session the page gets
  // {"loggedIn":false,"token":null,"user":null}. `user` goes out as the stored text, not as a
  // parsed object.
  return shell::PageReply::ok({{"loggedIn", token.has_value()},
                               {"token", token ? nlohmann::json(*token) : nlohmann::json(nullptr)},
                               {"user", user ? nlohmann::json(*user) : nlohmann::json(nullptr)}});
}

shell::PageReply login_boot_message_cmd(shell::CommandContext&, shell::ArgReader&) {
  auto text = take_login_boot_message();
  return shell::PageReply::ok(text ? nlohmann::json(std::move(*text)) : nlohmann::json(nullptr));
}

// The first column is the name a page calls. The table has static storage, so the span handed out
// below stays valid for the whole run.
constexpr shell::CommandRow kRows[] = {
    {"login_success", login_success_cmd},
    {"force_relogin", force_relogin_cmd},
    {"logout", logout_cmd},
    {"get_auth", get_auth_cmd},
    {"login_boot_message", login_boot_message_cmd},
};

}  // namespace

std::span<const shell::CommandRow> session_command_rows() { return kRows; }

}  // namespace session
