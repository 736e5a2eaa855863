// Start-up on the main thread: single-instance test, DPI awareness, UI mode, the shared states,
// the application context on its own thread, and the shell's event loop; then set-up.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "app/boot_clock.h"
#include "app/commands.h"
#include "app/fatal.h"
#include "app/local_files.h"
#include "app/saved_session.h"
#include "app/seams.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/states.h"
#include "app/tray.h"
#include "app/ui_mode.h"
#include "chatwin/ball.h"
#include "chatwin/memory_reclaim.h"
#include "common/log.h"
#include "common/win_text.h"
#include "config/identity.h"
#include "session/auth_state.h"

namespace app {

namespace {

struct ContextJob {
  shell::Context context;
  std::string error;
};

DWORD WINAPI build_context(void* param) {
  auto* job = static_cast<ContextJob*>(param);
  job->context.package = shell::PackageInfo{std::string(config::kProductName), std::string(config::kVersion)};
  job->context.assets = config::embedded_assets();
  if (job->context.assets.empty()) job->error = "no embedded assets";
  return 0;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

void run() {
  BOOT_INSTANT();

  const SingleInstance instance = acquire_single_instance();
  if (instance.already_running) {
    if (HWND other = static_cast<HWND>(instance.running_window)) {
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
      SetForegroundWindow(other);
    }
    signal_running_instance();
    return;
  }

  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

  const UiModeChoice mode = choose_ui_mode(vel::read_env(L"VELMARINTH_PANEL"));
  if (mode.log_line) {
    NATIVE_UI_MODE.exchange(mode.native);
    vel::log_line(*mode.log_line);
  }

  shell::Builder builder;
  register_shared_states(builder.states);
  builder.on_command = [](shell::App& a, const shell::PageCall& call) { return dispatch_command(a, call); };
  builder.on_setup = setup_app;

  ContextJob job;
  HANDLE thread = CreateThread(nullptr, 8 * 1024 * 1024, build_context, &job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) fatal("unable to create thread with 8MiB stack", vel::win_error_text(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!job.error.empty()) fatal("error while building the application context", job.error);

  std::string error;
  shell::App* application = shell::build(std::move(builder), std::move(job.context), error);
  if (!application) fatal("error while building the application", error);

  const int code = shell::run_loop(*application, on_run_event);
  std::fflush(stderr);
  ExitProcess(static_cast<UINT>(code));
}

std::optional<std::string> setup_app(shell::App& application) {
  shell::App* expected = nullptr;
  APP_HANDLE.compare_exchange_strong(expected, &application);
  chatwin::start_native_ball();
  start_activation_listener();
  vel::logf("[boot] +{}ms setup：基础设施就绪", ms_since_boot());
  chatwin::start_memory_reclaim();

  std::optional<std::string> token_text;
  if (auto path = auth_file_path(application)) {
    if (auto text = read_file(*path)) token_text = saved_token_text(*text);
  }
  if (token_text) {
    shell::state<session::AuthState>(application).set_token(recover_saved_token(*token_text));
    ensure_main_window();
    start_startup_verify(application);
  } else {
    STARTUP_CHECK_DONE.exchange(true);
    show_login_window(application);
  }

  if (auto err = build_tray(application)) return err;
  broadcast_taskbar_created();
  vel::logf("[boot] +{}ms setup：托盘/吸附就绪", ms_since_boot());
  start_snap_threads(application);
  return std::nullopt;
}

void on_run_event(shell::App&, shell::RunEvent& event) {
  if (event.kind == shell::RunEventKind::ExitRequested && !event.exit_code) {
    vel::log_line("[app] 没有窗口了，但这是正常状态（主界面按需卸载），阻止退出");
    event.prevent_exit = true;
  }
}

}  // namespace app
