// The start-up check of a restored session on its own thread: ask the server about the token,
// then open the main UI, or end the session, or keep it and show why the server was not reached.
#include <thread>

#include "storage/local_files.h"
#include "common/log.h"
#include "cloud/api_base.h"
#include "session/auth_state.h"
#include "session/boot_message.h"
#include "session/session.h"
#include "session/session_files.h"
#include "shell/app.h"

namespace session {

SessionCheck check_session(const std::optional<std::string>& token, std::chrono::milliseconds limit) {
  if (!token) return no_token_check();
  return session_check_from(cloud::http_request(session_check_request(cloud::api_base(), *token, limit)));
}

void startup_verify(shell::App& app, const VerifyRoutines& routines) {
  std::this_thread::sleep_for(routines.pause);
  auto& auth = shell::state<AuthState>(app);
  const std::optional<std::string> checked = auth.token();
  const SessionCheck check = check_session(checked, routines.limit);
  STARTUP_CHECK_DONE.exchange(true);

  {
    const auto change = auth.lock_changes();
    // A log-in or log-out during the check has decided already; its session is not ours to end.
    if (auth.token() != checked) {
      vel::log_line("[auth] 启动校验期间登录状态已改变，校验结果不再使用");
      return;
    }
    switch (check.outcome) {
      case SessionOutcome::Valid: {
        const std::string user = checked_user_text(check.data);
        auth.set_user(user);
        if (checked) {
          if (const storage::LocalPath path = storage::auth_file_path(app)) (void)write_auth_file(path.path, *checked, user);
        }
        break;
      }
      case SessionOutcome::Invalid:
        vel::logf("[auth] 启动校验失败（登录态无效）：{}", check.message);
        auth.set_token(std::nullopt);
        if (const storage::LocalPath path = storage::auth_file_path(app)) delete_auth_file(path.path);
        break;
      case SessionOutcome::Unreachable:
        vel::logf("[auth] 启动校验失败（连不上后端）：{}", check.message);
        break;
    }
  }

  if (check.outcome == SessionOutcome::Valid) {
    vel::log_line("[auth] 启动校验通过，进入主界面");
    if (routines.open_main_ui) routines.open_main_ui(app);
    return;
  }
  set_login_boot_message(check.message);
  if (routines.enter_logged_out_ui) routines.enter_logged_out_ui(app);
}

}  // namespace session
