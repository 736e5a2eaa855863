// The floating panel window's life in web mode: build, hidden pre-warm, show with and without
// focus, the unload of its web view after 300 s collapsed, the trims after it, the switch to the
// logged-out UI; and the routines every show path of either mode goes through.
#include "chatwin/panel_window.h"

#include <windows.h>
#include <psapi.h>

#include <system_error>
#include <thread>

#include "app/boot_clock.h"
#include "app/seams.h"
#include "app/states.h"
#include "chatwin/ball.h"
#include "chatwin/chat_window.h"
#include "chatwin/dock_pass.h"
#include "chatwin/docking.h"
#include "chatwin/foreground.h"
#include "chatwin/web_windows.h"
#include "common/log.h"
#include "panel/native_panel.h"
#include "session/auth_state.h"
#include "shell/web_window.h"

namespace chatwin {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kFloat = "float";

// std::thread throws system_error when no thread can be created. Turning that into false lets
// callers give back the flags they claimed. Nobody joins the thread, so whatever the body captures
// must outlive it.
bool start_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Failed pre-warms in a row, and the clock reading before which the loop does not try again.
std::atomic<uint32_t> PREWARM_FAILURES{0};
// Holds raw steady_clock ticks, as ticks() returns them, so that it fits a lock-free style integer
// exchange. A successful build puts it back to 0.
std::atomic<int64_t> PREWARM_NOT_BEFORE{0};

int64_t ticks(std::chrono::steady_clock::time_point t) { return t.time_since_epoch().count(); }

const Clock& clock() { return *panel_services().clock; }

// fetch_add returns the old count, hence the + 1: the first failure in a row asks
// prewarm_retry_delay for 1, the second for 2. build_main_window resets both values on success.
void note_prewarm_failed() {
  const uint32_t failures = PREWARM_FAILURES.fetch_add(1) + 1;
  PREWARM_NOT_BEFORE.exchange(ticks(clock().now() + prewarm_retry_delay(failures)));
}

// Waits (90 look-ups, 16 ms apart) for the panel's own window by its title and reveals it without
// activation, restoring a minimised one the same way, so the chat window keeps the keyboard.
HWND reveal_panel_quietly() {
  HWND window = nullptr;
  for (int attempt = 0; attempt < 90; ++attempt) {
    window = find_own_window_by_title("Dorvanel");
    if (window) {
      // SW_RESTORE would activate the window and take the keyboard from the chat, so the
      // non-activating variant is used here.
      if (IsIconic(window)) ShowWindow(window, SW_SHOWNOACTIVATE);
      if (!IsWindowVisible(window))
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      if (IsWindowVisible(window)) break;
    }
    clock().sleep(milliseconds(16));
  }
  // After a timeout (90 × 16 ms, about 1.4 s of sleeping) this is the last look-up's result: null,
  // or a window that is still not visible. The caller therefore tests visibility itself.
  return window;
}

enum class Unload { Kept, Destroyed, Failed };

// The check and the destroy run as one task of the event loop: a show request on another thread
// has either moved the generation before the check, or finds no window afterwards and builds one.
Unload unload_if_still_collapsed(shell::App& app, uint64_t generation) {
  Unload outcome = Unload::Kept;
  // The task writes to a local through a reference, so this relies on run_on_loop returning only
  // once the task has finished.
  shell::run_on_loop(app, [&] {
    const bool collapsed = shell::state<app::BallState>(app).value.load();
    if (!shell::window_exists(app, kFloat)) return;
    // An unknown visibility counts as hidden, leaving the ball state and the generation to decide.
    const bool hidden = !shell::window_visible(app, kFloat).value_or(false);
    if (!collapsed || !hidden || SHOW_GENERATION.load() != generation) return;
    shell::destroy_window(app, kFloat);
    // The destroy call's success is judged by looking the window up again.
    outcome = shell::window_exists(app, kFloat) ? Unload::Failed : Unload::Destroyed;
  });
  return outcome;
}

}  // namespace

// Built on the first call and shared by the whole process. The reference is mutable, so an entry
// can be replaced, and the code here reaches threads, ball, trimming and clock through it. A
// replacement must be in place before other threads use the table.
PanelServices& panel_services() {
  static PanelServices services{
      &real_clock(),
      start_detached,
      [] { post_ball_show(); },
      [] { post_ball_hide(); },
      [] { EmptyWorkingSet(GetCurrentProcess()); },
      [](shell::App& app) { return shell::build_window(app, float_window_options()); },
  };
  return services;
}

void ball_show() { panel_services().ball_show(); }
void ball_hide() { panel_services().ball_hide(); }

// Returns the error text, or nothing on success. FLOAT_BUILDING is raised here for direct callers
// and is already up when start_prewarm claimed it. Lowering it after either result is what ends
// that claim and releases a show worker waiting on the flag.
std::optional<std::string> build_main_window(shell::App& app) {
  const uint64_t start = app::ms_since_boot();
  FLOAT_BUILDING.exchange(true);
  std::optional<std::string> error = panel_services().build_float(app);
  FLOAT_BUILDING.exchange(false);
  const uint64_t end = app::ms_since_boot();
  vel::logf("[boot] +{}ms 建窗结束（耗时 {}ms）", end, end - start);
  if (!error) {
    PREWARM_FAILURES.exchange(0);
    PREWARM_NOT_BEFORE.exchange(0);
  }
  return error;
}

bool prewarm_allowed_now() { return ticks(clock().now()) >= PREWARM_NOT_BEFORE.load(); }

// True means only that the thread has started, not that the window was built. The exchange on
// FLOAT_BUILDING is the claim: of several callers at once, just the one that turns it from false
// to true goes on.
bool start_prewarm(shell::App& app) {
  if (app::NATIVE_UI_MODE.load() || app::APP_HANDLE.load() == nullptr) return false;
  if (shell::window_exists(app, kFloat)) return false;
  if (FLOAT_BUILDING.exchange(true)) return false;
  // Moving the generation cancels an unload countdown already running, which would otherwise take
  // the fresh hidden window for an old collapsed one and destroy it.
  SHOW_GENERATION.fetch_add(1);
  shell::App* a = &app;
  if (!panel_services().start_thread([a] { prewarm_main_window(*a); })) {
    // Nobody else would ever give the claim back.
    FLOAT_BUILDING.exchange(false);
    vel::log_line("[float] 预热线程启动失败");
    return false;
  }
  return true;
}

// Runs on the thread from start_prewarm with FLOAT_BUILDING already claimed. A failure only pushes
// back the next attempt, since a later show builds the window itself.
void prewarm_main_window(shell::App& app) {
  if (std::optional<std::string> error = build_main_window(app)) {
    vel::logf("[float] 预热失败（不影响使用，点开会现建）: {}", *error);
    note_prewarm_failed();
    return;
  }
  vel::log_line("[float] 主界面已预热（隐藏待命，展开零等待）");
}

void show_main_window_worker(shell::App& app, bool focus) {
  vel::logf("[boot] +{}ms 显示主界面：线程开始", app::ms_since_boot());
  // Gives a build in progress up to 40 × 50 ms = 2 s, so that its window is used instead of a
  // second one being built. With no build running the loop ends at once.
  for (int i = 0; i < 40; ++i) {
    if (shell::window_exists(app, kFloat) || !FLOAT_BUILDING.load()) break;
    clock().sleep(milliseconds(50));
  }
  if (shell::window_exists(app, kFloat)) {
    vel::logf("[boot] +{}ms 取到已存在的窗口（预热命中）", app::ms_since_boot());
  } else if (std::optional<std::string> error = build_main_window(app)) {
    vel::logf("[float] 重建主界面失败: {}", *error);
    // Another thread may have built it meanwhile.
    if (!shell::window_exists(app, kFloat)) return;
  } else {
    vel::log_line("[float] 主界面已重建（之前为省内存卸载过）");
  }

  // Bounds the wait for the page to report itself ready: 4 s when the user asked for focus, 0.8 s
  // otherwise. On timeout the window is shown all the same.
  const auto deadline = clock().now() + (focus ? milliseconds(4000) : milliseconds(800));
  bool ready = false;
  while (true) {
    if (clock().now() >= deadline) {
      // One last read, because the flag may have been set during the final sleep.
      ready = app::UI_READY.load();
      break;
    }
    if (app::UI_READY.load()) {
      ready = true;
      break;
    }
    clock().sleep(milliseconds(50));
  }
  vel::logf("[boot] +{}ms 内容就绪={}，开始显示窗口", app::ms_since_boot(), ready);

  HWND window = reveal_panel_quietly();
  vel::logf("[boot] +{}ms 窗口已显示（IsWindowVisible={}）", app::ms_since_boot(),
            window != nullptr && IsWindowVisible(window) != FALSE);
  if (focus) force_foreground(window, clock());
  shell::unminimize_window(app, kFloat);
  shell::show_window(app, kFloat);
}

// Thread body of the 300 s countdown. The generation was read when the collapse was scheduled, so
// any show or pre-warm since then makes the numbers differ and the window stays.
void unload_main_window_later(shell::App& app, uint64_t generation) {
  const auto deadline = clock().now() + seconds(300);
  bool cancelled = false;
  while (clock().now() < deadline) {
    // Short steps let a show end the countdown within about half a second, which also frees
    // UNLOAD_PENDING for the next collapse.
    clock().sleep(milliseconds(500));
    if (SHOW_GENERATION.load() != generation) {
      cancelled = true;
      break;
    }
  }
  if (!cancelled) {
    switch (unload_if_still_collapsed(app, generation)) {
      case Unload::Destroyed:
        vel::log_line("[float] 已卸载主界面 webview（常驻内存回到十几 MB 量级）");
        // The ready flag belonged to the destroyed page. Left set, it would make the next show
        // skip its wait and reveal a page that has not loaded.
        app::UI_READY.exchange(false);
        start_trim_after_unload(app);
        break;
      case Unload::Failed:
        vel::log_line("[float] 卸载主界面失败（保持隐藏，不影响使用）: 窗口未能销毁");
        break;
      case Unload::Kept:
        break;
    }
  }
  // Reached on every outcome; without it no later collapse could start a countdown.
  UNLOAD_PENDING.exchange(false);
}

void trim_after_unload(shell::App& app) {
  // The pauses add up, so the trims come roughly 1.5 s, 6.5 s and 16.5 s after the start, unless
  // the panel returns first.
  for (int pause : {1500, 5000, 10000}) {
    clock().sleep(milliseconds(pause));
    // The result is optional: a missing window compares unequal to true, so the trims go on after
    // an unload.
    if (shell::window_visible(app, kFloat) == true) return;
    if (!shell::state<app::BallState>(app).value.load()) return;
    panel_services().trim_working_set();
  }
}

void start_trim_after_unload(shell::App& app) {
  shell::App* a = &app;
  if (!panel_services().start_thread([a] { trim_after_unload(*a); })) vel::log_line("[mem] 卸载后修剪线程启动失败");
}

}  // namespace chatwin

namespace app {

void ensure_main_window() {
  if (shell::App* application = APP_HANDLE.load()) chatwin::start_prewarm(*application);
}

void show_main_ui(shell::App& application, bool focus) {
  if (NATIVE_UI_MODE.load()) {
    panel::show_native_panel(focus);
    return;
  }
  // Moved here and not in the worker, so a countdown sees the show request even if the new thread
  // is slow to start.
  chatwin::SHOW_GENERATION.fetch_add(1);
  shell::App* a = &application;
  if (!chatwin::panel_services().start_thread([a, focus] { chatwin::show_main_window_worker(*a, focus); }))
    vel::log_line("[float] 显示主界面线程启动失败");
}

void open_main_ui(shell::App& application) {
  if (!shell::state<session::AuthState>(application).has_token()) {
    show_login_window(application);
    return;
  }
  // The states are set before the show, so that code running alongside already sees a panel opened
  // by hand and not a collapsed one. Without a token none of them is touched.
  shell::state<ManualShowState>(application).value.exchange(true);
  shell::state<BallState>(application).value.exchange(false);
  chatwin::COLLAPSED_BY_SNAP.exchange(false);
  chatwin::CHAT_HIDDEN_NOTED.exchange(false);
  show_main_ui(application, true);
  chatwin::ball_hide();
}

void clear_chat_hidden_noted() { chatwin::CHAT_HIDDEN_NOTED.exchange(false); }
void clear_collapsed_by_snap() { chatwin::COLLAPSED_BY_SNAP.exchange(false); }

void schedule_main_window_unload(shell::App& application) {
  if (NATIVE_UI_MODE.load()) return;
  // Allows one countdown at a time. Later requests return here and leave the running one, with its
  // own generation, in charge.
  if (chatwin::UNLOAD_PENDING.exchange(true)) return;
  const uint64_t generation = chatwin::SHOW_GENERATION.load();
  shell::App* a = &application;
  if (!chatwin::panel_services().start_thread(
          [a, generation] { chatwin::unload_main_window_later(*a, generation); })) {
    // No thread exists to lower the flag, so it is given back here.
    chatwin::UNLOAD_PENDING.exchange(false);
    vel::log_line("[float] 卸载倒计时线程启动失败");
  }
}

void enter_logged_out_ui(shell::App& application) {
  chatwin::ball_hide();
  if (NATIVE_UI_MODE.load()) {
    HWND panel_window = panel::PANEL_HWND.load();
    // The native panel may not have published its handle yet; this blocks the caller for at most
    // 80 × 25 ms = 2 s.
    for (int i = 0; panel_window == nullptr && i < 80; ++i) {
      chatwin::panel_services().clock->sleep(std::chrono::milliseconds(25));
      panel_window = panel::PANEL_HWND.load();
    }
    if (panel_window) PostMessageW(panel_window, panel::WM_PANEL_HIDE, 0, 0);
  } else if (shell::window_exists(application, "float")) {
    shell::hide_window(application, "float");
    shell::destroy_window(application, "float");
    if (!shell::window_exists(application, "float")) {
      vel::log_line("[float] 切登录态：已卸载主界面 webview");
    } else {
      vel::log_line("[float] 卸载主界面失败（保持隐藏）: 窗口未能销毁");
    }
    UI_READY.exchange(false);
  }
  show_login_window(application);
}

}  // namespace app
