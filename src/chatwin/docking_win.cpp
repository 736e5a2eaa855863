// The docking thread and the window-event hook thread on the real desktop, the one-off snap,
// and their start. Every decision is taken in dock_pass and dock_geometry; this file reads the
// desktop and the panel, and carries the decisions out.
#include "chatwin/docking.h"

#include <windows.h>

#include "app/detached_thread.h"
#include "app/seams.h"
#include "app/states.h"
#include "chatwin/chat_window.h"
#include "chatwin/dock_geometry.h"
#include "chatwin/dock_pass.h"
#include "chatwin/own_pid.h"
#include "chatwin/panel_window.h"
#include "common/log.h"
#include "panel/native_panel.h"
#include "session/auth_state.h"
#include "shell/web_window.h"

namespace chatwin {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kFloat = "float";

// The hook callback gets no context: the flag reaches it through this cell; the first wins.
std::atomic<std::atomic<bool>*> PUBLISHED_WAKE{nullptr};

void CALLBACK on_chat_window_event(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_WINDOW || child != CHILDID_SELF || window == nullptr) return;
  std::atomic<bool>* wake = PUBLISHED_WAKE.load();
  if (wake == nullptr) return;
  DWORD pid = 0;
  if (GetWindowThreadProcessId(window, &pid) == 0 || pid == 0) return;
  try {
    if (is_chat_process(pid)) wake->exchange(true);
  } catch (...) {
    // Nothing may leave a WinEvent callback.
  }
}

bool foreground_is_own() {
  HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(front, &pid);
  return pid == OWN_PID();
}

// What the docking step needs of the panel, read in one task of the event loop; a hidden panel
// is shown there too (without activation).
struct PanelView {
  bool exists = false;
  std::optional<shell::Size> size;
  std::optional<shell::Point> position;
  HWND window = nullptr;
};

PanelView show_and_read_panel(shell::App& app) {
  PanelView view;
  shell::run_on_loop(app, [&] {
    if (!shell::window_exists(app, kFloat)) return;
    view.exists = true;
    if (!shell::window_visible(app, kFloat).value_or(false)) shell::show_window(app, kFloat);
    view.size = shell::window_outer_size(app, kFloat);
    view.position = shell::window_outer_position(app, kFloat);
    view.window = static_cast<HWND>(shell::window_native_handle(app, kFloat));
  });
  return view;
}

void dock_to(shell::App& app, HWND chat, ZOrderMemory& z_order, const Clock& clock) {
  LAST_DOCKED_CHAT_HWND.exchange(chat);
  const PanelView panel = show_and_read_panel(app);
  if (!panel.exists) return;
  const std::optional<Frame> frame = window_frame(chat);
  if (!frame || !panel.size) return;
  const std::vector<shell::MonitorInfo> monitors = shell::monitors(app);
  const int right_edge = dock_right_edge(monitors, *frame);
  const FrameOffset offset = panel.window ? dwm_frame_offset(panel.window) : FrameOffset{};
  const DockMove move = plan_dock_move(*frame, offset, *panel.size, right_edge, panel.position);
  if (move.move_to) shell::set_window_position(app, kFloat, *move.move_to);

  // While pinned, the panel's Z order belongs to the always-on-top setting.
  if (shell::state<app::TopmostState>(app).value.load() || panel.window == nullptr) return;
  const HWND front = GetForegroundWindow();
  const auto now = clock.now();
  if (!z_order_due(z_order, id_of(chat), id_of(front), now)) return;
  SetWindowPos(panel.window, chat, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  z_order = {true, id_of(chat), id_of(front), now};
}

void apply_flags(shell::App& app, const PassDecision& d) {
  if (d.forget_docked) LAST_DOCKED_CHAT_HWND.exchange(nullptr);
  if (d.chat_hidden_noted) CHAT_HIDDEN_NOTED.exchange(*d.chat_hidden_noted);
  if (d.collapsed_by_snap) COLLAPSED_BY_SNAP.exchange(*d.collapsed_by_snap);
  if (d.manual) shell::state<app::ManualShowState>(app).value.exchange(*d.manual);
  if (d.ball) shell::state<app::BallState>(app).value.exchange(*d.ball);
}

void run_pass(shell::App& app, LoopCounters& counters, ZOrderMemory& z_order, const Clock& clock) {
  PassFlags flags;
  flags.logged_in = shell::state<session::AuthState>(app).has_token();
  flags.snap_on = shell::state<app::SnapState>(app).value.load();
  flags.ball = shell::state<app::BallState>(app).value.load();
  flags.collapsed_by_snap = COLLAPSED_BY_SNAP.load();
  flags.chat_hidden_noted = CHAT_HIDDEN_NOTED.load();
  flags.manual = shell::state<app::ManualShowState>(app).value.load();
  flags.prewarm_allowed = prewarm_allowed_now();

  ChatWindowHit hit;
  PassReads reads;
  reads.chat_state = [&] {
    hit = find_chat_window_state();
    return hit.state;
  };
  reads.float_exists = [&] { return shell::window_exists(app, kFloat); };
  reads.foreground_is_own = foreground_is_own;
  reads.ball_now = [&] { return shell::state<app::BallState>(app).value.load(); };

  const PassDecision d = decide_pass(flags, counters, reads);
  counters = d.counters;
  apply_flags(app, d);
  switch (d.step) {
    case PassStep::Restore:
      ball_hide();
      app::show_main_ui(app, false);
      break;
    case PassStep::Prewarm:
      start_prewarm(app);
      break;
    case PassStep::Collapse:
      vel::logf("[snap] 聊天窗口不可吸附 → 主窗收进悬浮球 (hwnd={}, 可见={})", fmt::ptr(hit.window),
                hit.window != nullptr && IsWindowVisible(hit.window) != FALSE);
      shell::hide_window(app, kFloat);
      ball_show();
      app::schedule_main_window_unload(app);
      break;
    case PassStep::NoChat:
      shell::hide_window(app, kFloat);
      app::schedule_main_window_unload(app);
      break;
    case PassStep::Dock:
      dock_to(app, hit.window, z_order, clock);
      break;
    default:
      break;
  }
}

}  // namespace

void run_snap_loop(shell::App& app, std::atomic<bool>& wake, const Clock& clock, const std::atomic<bool>& stop) {
  LoopCounters counters;
  ZOrderMemory z_order;
  while (!stop.load()) {
    if (app::NATIVE_UI_MODE.load()) {
      clock.sleep(milliseconds(500));
      continue;
    }
    clock.sleep(pass_pause(counters));
    const bool woken = wake.exchange(false);
    if (!pass_works(counters, woken)) continue;
    run_pass(app, counters, z_order, clock);
  }
}

void snap_follow_loop(shell::App* app, std::atomic<bool>* wake) {
  static const std::atomic<bool> never{false};
  run_snap_loop(*app, *wake, real_clock(), never);
}

bool win_event_watch_loop(std::atomic<bool>* wake) {
  std::atomic<bool>* unset = nullptr;
  PUBLISHED_WAKE.compare_exchange_strong(unset, wake);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                       on_chat_window_event, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (hook == nullptr) return false;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWinEvent(hook);
  return true;
}

SnapOutcome snap_to_wechat(shell::App& app) {
  if (app::NATIVE_UI_MODE.load()) {
    if (find_chat_window() == nullptr) return {false, "未找到聊天窗口（请先打开微信）"};
    panel::follow_chat_window();
    return {true, "已吸附到聊天窗口右侧"};
  }
  HWND chat = find_chat_window();
  if (chat == nullptr) return {false, "未找到微信窗口，请先打开微信"};
  const std::optional<Frame> frame = window_frame(chat);
  if (!frame) return {false, "找到微信窗口但无法获取其位置"};
  const std::optional<shell::Size> size = shell::window_outer_size(app, kFloat);
  if (!size) return {true, "找到微信窗口但无法获取悬浮窗尺寸"};
  const std::vector<shell::MonitorInfo> monitors = shell::monitors(app);
  HWND panel = static_cast<HWND>(shell::window_native_handle(app, kFloat));
  const FrameOffset offset = panel ? dwm_frame_offset(panel) : FrameOffset{};
  const shell::Point target = snap_target(*frame, offset, size->width, dock_right_edge(monitors, *frame));
  shell::set_window_position(app, kFloat, target);
  return {true, fmt::format("已吸附到微信 (窗口 {},{} - {},{})", frame->left, frame->top, frame->right, frame->bottom)};
}

}  // namespace chatwin

namespace app {

void start_snap_threads(shell::App& application) {
  // Lives until exit, shared by the two threads.
  static std::atomic<bool> wake{false};
  shell::App* a = &application;
  start_detached("docking", [a] { chatwin::snap_follow_loop(a, &wake); });
  start_detached("window-event hook", [] { chatwin::win_event_watch_loop(&wake); });
}

}  // namespace app
