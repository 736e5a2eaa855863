// The shell::shared states every run registers with the shell, the routines the session hands over
// to once it has changed, and the routines of the native panel's client and workers.
#include <memory>

#include "app/commands.h"
#include "app/screen_switch.h"
#include "app/states.h"
#include "common/thread.h"
#include "docking/panel_flags.h"
#include "library/ai_tools.h"
#include "library/cloud_sync.h"
#include "library/panel_client.h"
#include "panel/panel_inbox.h"
#include "session/auth_state.h"
#include "session/session.h"
#include "shell/app.h"
#include "shell/open_url.h"
#include "shell/managed_states.h"

namespace app {

namespace {

// Each hand-over does its waiting on a thread of its own, so the page's call returns at once.
// Started by a page command, not by set-up: a thread that cannot start fails that call only.
std::function<bool(shell::App&)> on_thread(void (*body)(shell::App&)) {
  return [body](shell::App& application) {
    shell::App* a = &application;
    return vel::try_start_detached([a, body] { body(*a); });
  };
}

session::SessionRoutines session_routines() {
  session::SessionRoutines r;
  // Every change of session moves the panel's session number before the token and the files
  // change, so that what its workers fetched for the session before is dropped when it arrives
  // and cannot write a deleted data file back.
  r.before_change = library::move_session;
  r.on_logged_in = on_thread(on_login_success);
  r.on_session_expired = on_thread(relogin_switch_later);
  const auto switch_later = on_thread(logout_switch_later);
  r.on_logged_out = [switch_later](shell::App& application) {
    shell::state<docking::BallState>(application).value.exchange(false);
    shell::state<docking::ManualShowState>(application).value.exchange(false);
    docking::COLLAPSED_BY_SNAP.exchange(false);
    return switch_later(application);
  };
  return r;
}

library::PanelClientRoutines panel_client_routines() {
  library::PanelClientRoutines r;
  // The native panel's requests run on its workers, which exist only once set-up has stored
  // the handle; before that there is no session to send.
  r.current_token = [] { return library::session_token(shell::APP_HANDLE.load()); };
  r.open_url = [](const std::string& url) { (void)shell::open_url(url); };
  return r;
}

// The panel's workers ask through its client and hand their results to the panel's window.
library::PanelSyncRoutines panel_sync_routines() {
  library::PanelSyncRoutines r;
  r.request = [](std::string_view method, std::string_view path, std::optional<nlohmann::json> body) {
    return library::panel_api_request(method, path, std::move(body));
  };
  r.post = panel::post_to_panel;
  r.current_token = library::current_token;
  return r;
}

// The AI workers ask with the session's token at the time of their request.
library::AiRoutines ai_routines() {
  library::AiRoutines r;
  r.generate = [](std::string_view message, const std::string& scenario, int32_t count) {
    return session::ai_generate(library::current_token().value_or(""), message, scenario, count);
  };
  r.custom = [](std::string_view prompt, std::string_view text) {
    return session::ai_custom(library::current_token().value_or(""), prompt, text);
  };
  r.post = panel::post_to_panel;
  return r;
}

}  // namespace

std::atomic<bool> NATIVE_UI_MODE{false};

void register_shared_states(shell::ManagedStates& states) {
  states.manage(std::make_shared<docking::SnapState>());
  states.manage(std::make_shared<docking::BallState>());
  states.manage(std::make_shared<docking::TopmostState>());
  states.manage(std::make_shared<docking::ManualShowState>());
  states.manage(std::make_shared<session::AuthState>());
  session::set_session_routines(session_routines());
  library::set_panel_client_routines(panel_client_routines());
  library::set_panel_sync_routines(panel_sync_routines());
  library::set_ai_routines(ai_routines());
}

}  // namespace app
