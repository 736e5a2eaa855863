// The floating panel window's life in web mode: build, hidden pre-warm, show with and without
// focus, the unload of its web view after 300 s collapsed, the trims after it, the switch to the
// logged-out UI; and the routines every show path of either mode goes through.
#include "webui/float_window.h"

#include <windows.h>
#include <psapi.h>

#include <system_error>
#include <thread>

#include "common/boot_clock.h"
#include "common/thread.h"
#include "ball/ball_win.h"
#include "chat/chat_finder_win.h"
#include "docking/dock_pass.h"
#include "webui/float_commands.h"
#include "webui/float_docking.h"
#include "shell/foreground_win.h"
#include "webui/web_windows.h"
#include "common/log.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "config/identity.h"
#include "docking/panel_flags.h"
#include "shell/app.h"

namespace webui {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view kFloat = config::kFloatLabel;

// Failed pre-warms in a row, and the clock reading before which the loop does not try again.
std::atomic<uint32_t> PREWARM_FAILURES{0};
std::atomic<int64_t> PREWARM_NOT_BEFORE{0};

int64_t ticks(std::chrono::steady_clock::time_point t) { return t.time_since_epoch().count(); }

const vel::Clock& clock() { return *float_services().clock; }

void note_prewarm_failed() {
  const uint32_t failures = PREWARM_FAILURES.fetch_add(1) + 1;
  PREWARM_NOT_BEFORE.exchange(ticks(clock().now() + docking::prewarm_retry_delay(failures)));
}

struct Unload {
  bool tried = false;         // the panel was still collapsed and hidden, and a destroy was asked
  shell::WindowResult result;  // of that destroy
};

// The check and the destroy run as one task of the event loop: a show request on another thread
// has either moved the generation before the check, or finds no window afterwards and builds one.
Unload unload_if_still_collapsed(shell::App& app, uint64_t generation) {
  Unload outcome;
  shell::run_on_loop(app, [&] {
    const bool collapsed = shell::state<docking::BallState>(app).value.load();
    if (!shell::window_exists(app, kFloat)) return;
    const bool hidden = !shell::window_visible(app, kFloat).value_or(false);
    if (!collapsed || !hidden || SHOW_GENERATION.load() != generation) return;
    outcome.tried = true;
    outcome.result = shell::destroy_window(app, kFloat);
  });
  return outcome;
}

}  // namespace

FloatServices& float_services() {
  static FloatServices services{
      &vel::real_clock(),
      vel::try_start_detached,
      [] { ball::post_ball_show(); },
      [] { ball::post_ball_hide(); },
      [] { EmptyWorkingSet(GetCurrentProcess()); },
      [](shell::App& app) { return shell::build_window(app, float_window_options(), float_window_hooks()); },
  };
  return services;
}

shell::WebWindowHooks float_window_hooks() {
  shell::WebWindowHooks hooks;
  hooks.on_close_request = close_float;
  // The page's readiness goes with its web view, whatever destroyed it.
  hooks.on_destroyed = [](shell::App&) { UI_READY.exchange(false); };
  return hooks;
}

void ball_show() { float_services().ball_show(); }
void ball_hide() { float_services().ball_hide(); }

std::optional<std::string> build_main_window(shell::App& app) {
  const uint64_t start = vel::ms_since_boot();
  FLOAT_BUILDING.exchange(true);
  std::optional<std::string> error = float_services().build_float(app);
  FLOAT_BUILDING.exchange(false);
  const uint64_t end = vel::ms_since_boot();
  vel::logf("[boot] +{}ms 建窗结束（耗时 {}ms）", end, end - start);
  if (!error) {
    PREWARM_FAILURES.exchange(0);
    PREWARM_NOT_BEFORE.exchange(0);
  }
  return error;
}

bool prewarm_allowed_now() { return ticks(clock().now()) >= PREWARM_NOT_BEFORE.load(); }

Prewarm start_prewarm(shell::App& app) {
  if (shell::APP_HANDLE.load() == nullptr) return Prewarm::NotNeeded;
  if (shell::window_exists(app, kFloat)) return Prewarm::NotNeeded;
  if (FLOAT_BUILDING.exchange(true)) return Prewarm::NotNeeded;
  SHOW_GENERATION.fetch_add(1);
  shell::App* a = &app;
  if (!float_services().start_thread([a] { prewarm_main_window(*a); })) {
    // Nobody else would ever give the claim back.
    FLOAT_BUILDING.exchange(false);
    vel::log_line("[float] 预热线程启动失败");
    return Prewarm::NoThread;
  }
  return Prewarm::Started;
}

void prewarm_main_window(shell::App& app) {
  if (std::optional<std::string> error = build_main_window(app)) {
    vel::logf("[float] 预热失败（不影响使用，点开会现建）: {}", *error);
    note_prewarm_failed();
    return;
  }
  vel::log_line("[float] 主界面已预热（隐藏待命，展开零等待）");
}

void show_main_window_worker(shell::App& app, bool focus) {
  vel::logf("[boot] +{}ms 显示主界面：线程开始", vel::ms_since_boot());
  for (int i = 0; i < 40; ++i) {
    if (shell::window_exists(app, kFloat) || !FLOAT_BUILDING.load()) break;
    clock().sleep(milliseconds(50));
  }
  if (shell::window_exists(app, kFloat)) {
    vel::logf("[boot] +{}ms 取到已存在的窗口（预热命中）", vel::ms_since_boot());
  } else if (std::optional<std::string> error = build_main_window(app)) {
    vel::logf("[float] 重建主界面失败: {}", *error);
    // Another thread may have built it meanwhile.
    if (!shell::window_exists(app, kFloat)) return;
  } else {
    vel::log_line("[float] 主界面已重建（之前为省内存卸载过）");
  }

  // The page of a window pre-warmed hidden opens now, so that it can load while the wait for it
  // runs.
  shell::open_window_page(app, kFloat);
  const auto deadline = clock().now() + (focus ? milliseconds(4000) : milliseconds(800));
  bool ready = false;
  while (true) {
    if (clock().now() >= deadline) {
      ready = webui::UI_READY.load();
      break;
    }
    if (webui::UI_READY.load()) {
      ready = true;
      break;
    }
    clock().sleep(milliseconds(50));
  }
  vel::logf("[boot] +{}ms 内容就绪={}，开始显示窗口", vel::ms_since_boot(), ready);

  HWND window = shell::wait_for_own_window(config::kFloatTitleMark, clock(), shell::Reveal::Quietly);
  vel::logf("[boot] +{}ms 窗口已显示（IsWindowVisible={}）", vel::ms_since_boot(),
            window != nullptr && IsWindowVisible(window) != FALSE);
  if (focus) shell::force_foreground(window, clock());
  shell::unminimize_window(app, kFloat);
  shell::show_window(app, kFloat);
}

void unload_main_window_later(shell::App& app, uint64_t generation) {
  const auto deadline = clock().now() + seconds(300);
  bool cancelled = false;
  while (clock().now() < deadline) {
    clock().sleep(milliseconds(500));
    if (SHOW_GENERATION.load() != generation) {
      cancelled = true;
      break;
    }
  }
  if (!cancelled) {
    const Unload unload = unload_if_still_collapsed(app, generation);
    if (unload.tried && unload.result.ok()) {
      vel::log_line("[float] 已卸载主界面 webview（常驻内存回到十几 MB 量级）");
      webui::UI_READY.exchange(false);
      start_trim_after_unload(app);
    } else if (unload.tried) {
      vel::logf("[float] 卸载主界面失败（保持隐藏，不影响使用）: {}", *unload.result.error);
    }
  }
  UNLOAD_PENDING.exchange(false);
}

void trim_after_unload(shell::App& app) {
  for (int pause : {1500, 5000, 10000}) {
    clock().sleep(milliseconds(pause));
    if (shell::window_visible(app, kFloat) == true) return;
    if (!shell::state<docking::BallState>(app).value.load()) return;
    float_services().trim_working_set();
  }
}

void start_trim_after_unload(shell::App& app) {
  shell::App* a = &app;
  if (!float_services().start_thread([a] { trim_after_unload(*a); })) vel::log_line("[mem] 卸载后修剪线程启动失败");
}

void show_float(shell::App& app, bool focus) {
  SHOW_GENERATION.fetch_add(1);
  shell::App* a = &app;
  if (!float_services().start_thread([a, focus] { show_main_window_worker(*a, focus); }))
    vel::log_line("[float] 显示主界面线程启动失败");
}

void schedule_float_unload(shell::App& app) {
  if (UNLOAD_PENDING.exchange(true)) return;
  const uint64_t generation = SHOW_GENERATION.load();
  shell::App* a = &app;
  if (!float_services().start_thread([a, generation] { unload_main_window_later(*a, generation); })) {
    UNLOAD_PENDING.exchange(false);
    vel::log_line("[float] 卸载倒计时线程启动失败");
  }
}

void unload_float_for_logout(shell::App& app) {
  if (!shell::window_exists(app, kFloat)) return;
  shell::hide_window(app, kFloat);
  const shell::WindowResult destroyed = shell::destroy_window(app, kFloat);
  if (destroyed.ok()) vel::log_line("[float] 切登录态：已卸载主界面 webview");
  else vel::logf("[float] 卸载主界面失败（保持隐藏）: {}", *destroyed.error);
  UI_READY.exchange(false);
}

}  // namespace webui
