// Start-up on the main thread: single-instance test, DPI awareness, UI mode, the shell::shared states,
// the application context on its own thread, and the shell's event loop; then set-up.
#include "app/startup.h"

#include <windows.h>

#include "app/commands.h"
#include "app/memory_reclaim.h"
#include "app/panel_actions.h"
#include "app/saved_session.h"
#include "app/screen_switch.h"
#include "app/single_instance.h"
#include "app/states.h"
#include "app/tray.h"
#include "app/ui_mode.h"
#include "ball/ball_win.h"
#include "cloud/api_base.h"
#include "common/boot_clock.h"
#include "common/fatal.h"
#include "common/file.h"
#include "common/log.h"
#include "common/text_win.h"
#include "common/thread.h"
#include "config/identity.h"
#include "docking/panel_flags.h"
#include "library/ai_tools.h"
#include "library/cloud_sync.h"
#include "library/panel_document.h"
#include "library/panel_model.h"
#include "panel/inline_edit.h"
#include "panel/inline_edit_win.h"
#include "panel/panel_manage_page.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_toast_win.h"
#include "panel/panel_window_win.h"
#include "session/auth_state.h"
#include "session/session.h"
#include "shell/notify_area.h"
#include "storage/local_files.h"
#include "webui/float_docking.h"
#include "webui/float_window.h"
#include "webui/login_window.h"
#include "shell/app.h"

namespace app {

namespace {

// Takes the process from launch to the event loop, or wakes the instance already running and
// returns. The main thread picks the UI mode, registers the shared states, has a helper thread
// fill the context, then builds the application and enters the loop. The set-up hook publishes the
// application handle before it starts what depends on it, then chooses between a saved session and
// the log-in window. Background work reaches the application through that handle or a captured
// pointer, and the ball posts its requests to the loop.
struct ContextJob {
  shell::Context context;
  std::string error;
};

// Writes its result through the pointer into the caller's job, which must stay alive until the
// thread ends. The return value is 0 even on failure; the caller learns of one from a non-empty
// error.
DWORD WINAPI build_context(void* param) {
  auto* job = static_cast<ContextJob*>(param);
  job->context.package = shell::PackageInfo{std::string(config::kProductName), std::string(config::kVersion)};
  job->context.assets = config::embedded_assets();
  if (job->context.assets.empty()) job->error = "no embedded assets";
  // Works out the origin at each call, not once at start-up. An empty origin gives an empty list,
  // not a list holding one empty string.
  job->context.page_connect_origins = [] {
    std::string origin = cloud::api_origin(cloud::api_base());
    return origin.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(origin)};
  };
  return 0;
}

// The AI page's run over the panel's state, with the panel's inline edit, toast and repaint.
void run_panel_ai_tool(panel::PanelState& s) {
  library::AiToolState state{s.form, s.ai_tool, s.ai_count_choice, s.ai_busy, s.ai_results, s.ai_message, s.ai_scroll};
  library::AiToolPorts ports;
  ports.commit_inline_edit = [] { panel::commit_inline_edit(); };
  // Holds a reference to the panel's state, so this port must not be called after that state is
  // gone.
  ports.form_value = [&s](std::string_view field, std::string_view fallback) {
    return panel::form_value(s.form, field, fallback);
  };
  ports.show_toast = panel::show_toast;
  ports.repaint = panel::repaint_panel;
  ports.start_worker = library::start_ai_worker;
  library::run_ai_tool(state, ports);
}

// The native panel reaches the application, its data file and what its actions call through
// these.
panel::PanelRoutines panel_routines(shell::App& application) {
  panel::PanelRoutines r;
  r.app = &application;
  r.default_nav_groups = library::default_nav_groups;
  r.set_panel_model = library::set_panel_model;
  r.load_panel_data = library::load_panel_data;
  r.refresh_from_cloud = library::refresh_from_cloud;
  r.paint_manage_page = panel::draw_manage_page;
  r.run_ai_tool = run_panel_ai_tool;
  r.delete_team_member = library::delete_sub_account_on_server;
  // An empty result covers both cases: no path for the data file, or a read that produced no
  // bytes.
  r.read_data_file = [](shell::App& a) -> std::optional<std::string> {
    const storage::LocalPath path = storage::data_file_path(a);
    if (!path) return std::nullopt;
    return vel::read_whole_file(*path).bytes;
  };
  fill_panel_actions(r, application);
  return r;
}

void start_startup_verify(shell::App& application) {
  session::VerifyRoutines routines;
  routines.open_main_ui = open_main_ui;
  routines.enter_logged_out_ui = enter_logged_out_ui;
  shell::App* a = &application;
  // The detached thread outlives this call, so it takes the routines by copy and the application
  // by pointer instead of referring to locals.
  vel::start_detached("start-up check", [a, routines] { session::startup_verify(*a, routines); });
}

}  // namespace

ball::BallRoutines ball_routines() {
  ball::BallRoutines r;
  // Handed to the event loop as tasks: the ball's thread must never wait for the loop, which may
  // at that moment be reading the ball's window and so waiting for the ball's thread.
  r.ensure_main_window = [] {
    if (shell::App* application = shell::APP_HANDLE.load())
      shell::post_to_loop(*application, [] { ensure_main_window(); });
  };
  r.open_main_ui = [](shell::App& application) {
    shell::App* a = &application;
    shell::post_to_loop(application, [a] { open_main_ui(*a); });
  };
  return r;
}

void run() {
  vel::BOOT_INSTANT();

  // Tested before anything else is built, so a second launch ends without registering states or
  // starting threads.
  const SingleInstance instance = acquire_single_instance();
  if (instance.already_running) {
    if (HWND other = static_cast<HWND>(instance.running_window)) {
      // SetForegroundWindow does not restore a minimised window, so that has to happen first.
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
      SetForegroundWindow(other);
    }
    // Sent whether or not a window was found: the search sees visible windows only, and an
    // instance sitting in the tray may have none.
    signal_running_instance();
    return;
  }

  // Must come before the process creates its first window, as the awareness cannot be changed
  // reliably afterwards.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

  const UiModeChoice mode = choose_ui_mode(vel::read_env(L"VELMARINTH_PANEL"));
  // Without a log line the choice is not stored and the mode keeps its initial false, which means
  // the web pages.
  if (mode.log_line) {
    NATIVE_UI_MODE.exchange(mode.native);
    vel::log_line(*mode.log_line);
  }

  shell::Builder builder;
  register_shared_states(builder.states);
  builder.on_command = [](shell::App& a, const shell::PageCall& call) { return dispatch_command(a, call); };
  builder.on_setup = setup_app;

  ContextJob job;
  // The flag makes the 8 MiB a reservation; without it that size would be the initial commit. The
  // job lives on this function's stack, which holds because the wait below lasts until the thread
  // has ended.
  HANDLE thread = CreateThread(nullptr, 8 * 1024 * 1024, build_context, &job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) vel::fatal("unable to create thread with 8MiB stack", vel::win_error_text(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!job.error.empty()) vel::fatal("error while building the application context", job.error);

  std::string error;
  shell::App* application = shell::build(std::move(builder), std::move(job.context), error);
  if (!application) vel::fatal("error while building the application", error);

  const int code = shell::run_loop(*application, on_run_event);
  // ExitProcess does not unwind this function, so destructors of its locals do not run; buffered
  // error output is written out beforehand.
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(code));
}

std::optional<std::string> setup_app(shell::App& application) {
  shell::App* expected = nullptr;
  // Stores the handle only if none is set, so the first application stays. It precedes the ball
  // and the activation listener because both look the handle up and drop a request while it is
  // null.
  shell::APP_HANDLE.compare_exchange_strong(expected, &application);
  panel::set_panel_routines(panel_routines(application));
  ball::start_native_ball(ball_routines());
  start_activation_listener();
  vel::logf("[boot] +{}ms setup：基础设施就绪", vel::ms_since_boot());
  start_memory_reclaim();

  std::optional<std::string> token_text;
  // No path or no readable bytes leaves the token text empty, and start-up then takes the log-in
  // branch.
  if (auto path = storage::auth_file_path(application)) {
    if (auto text = vel::read_whole_file(*path).bytes) token_text = saved_token_text(*text);
  }
  // Like every thread of set-up, the pre-warm and the log-in window's build are fatal when they
  // cannot start.
  constexpr std::string_view kNoThread = "the system could not start another thread";
  if (token_text) {
    // The token is in place before the pre-warm and the check start, so neither begins with a
    // logged-out state. In native mode the condition below stops at its first half and no pre-warm
    // is started.
    shell::state<session::AuthState>(application).set_token(recover_saved_token(*token_text));
    if (!NATIVE_UI_MODE.load() && webui::start_prewarm(application) == webui::Prewarm::NoThread)
      vel::fatal("unable to start the panel pre-warm thread", kNoThread);
    start_startup_verify(application);
  } else {
    // With no token there is no check to run, so the flag is set here; the activation waiter would
    // otherwise go on dropping signals from later launches.
    session::STARTUP_CHECK_DONE.exchange(true);
    if (!webui::show_login_window(application)) vel::fatal("unable to start the log-in window thread", kNoThread);
  }

  // An error here ends set-up early: the taskbar broadcast and the docking threads are skipped.
  if (auto err = build_tray(application)) return err;
  shell::broadcast_taskbar_created();
  vel::logf("[boot] +{}ms setup：托盘/吸附就绪", vel::ms_since_boot());
  // The native panel docks itself; the web panel is docked by its own thread.
  if (!NATIVE_UI_MODE.load()) webui::start_docking_threads(application);
  return std::nullopt;
}

void on_run_event(shell::App&, shell::RunEvent& event) {
  // Holds back only a request that carries no exit code, so the process stays in the tray after
  // its last window is gone.
  if (event.kind == shell::RunEventKind::ExitRequested && !event.exit_code) {
    vel::log_line("[app] 没有窗口了，但这是正常状态（主界面按需卸载），阻止退出");
    event.prevent_exit = true;
  }
}

}  // namespace app
