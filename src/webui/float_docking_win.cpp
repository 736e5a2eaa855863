// Docking "float" on the real desktop: the docking thread, the one-off snap, and the start of
// the docking and hook threads. Every decision is taken in dock_pass and dock_geometry; this file
// reads the desktop and the panel, and carries the decisions out.
#include "webui/float_docking.h"

#include <windows.h>

#include "common/thread.h"
#include "chat/chat_finder_win.h"
#include "docking/dock_geometry.h"
#include "docking/dock_pass.h"
#include "shell/foreground_win.h"
#include "webui/float_window.h"
#include "common/log.h"
#include "docking/chat_event_hook.h"
#include "docking/panel_flags.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "config/identity.h"

namespace webui {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kFloat = config::kFloatLabel;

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

void dock_to(shell::App& app, HWND chat, docking::ZOrderMemory& z_order, const vel::Clock& clock) {
  chat::LAST_DOCKED_CHAT_HWND.exchange(chat);
  const PanelView panel = show_and_read_panel(app);
  if (!panel.exists) return;
  const std::optional<chat::Frame> frame = chat::window_frame(chat);
  if (!frame || !panel.size) return;
  const std::vector<shell::MonitorInfo> monitors = shell::monitors(app);
  const int right_edge = docking::dock_right_edge(monitors, *frame);
  const chat::FrameOffset offset = panel.window ? chat::dwm_frame_offset(panel.window) : chat::FrameOffset{};
  const docking::DockMove move = docking::plan_dock_move(*frame, offset, *panel.size, right_edge, panel.position);
  if (move.move_to) shell::set_window_position(app, kFloat, *move.move_to);

  // While pinned, the panel's Z order belongs to the always-on-top setting.
  if (shell::state<docking::TopmostState>(app).value.load() || panel.window == nullptr) return;
  const HWND front = GetForegroundWindow();
  const auto now = clock.now();
  if (!docking::z_order_due(z_order, chat::id_of(chat), chat::id_of(front), now)) return;
  SetWindowPos(panel.window, chat, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  z_order = {true, chat::id_of(chat), chat::id_of(front), now};
}

void run_pass(shell::App& app, docking::LoopCounters& counters, docking::ZOrderMemory& z_order, const vel::Clock& clock) {
  auto& ball = shell::state<docking::BallState>(app).value;
  auto& manual = shell::state<docking::ManualShowState>(app).value;
  docking::PassFlags flags;
  flags.logged_in = shell::state<session::AuthState>(app).has_token();
  flags.snap_on = shell::state<docking::SnapState>(app).value.load();
  flags.ball = ball.load();
  flags.collapsed_by_snap = docking::COLLAPSED_BY_SNAP.load();
  flags.prewarm_allowed = prewarm_allowed_now();

  chat::ChatWindowHit hit;
  docking::PassReads reads;
  reads.float_exists = [&] { return shell::window_exists(app, kFloat); };
  reads.chat_state = [&] {
    hit = chat::find_chat_window_state();
    return hit.state;
  };
  reads.manual_now = [&] { return manual.load(); };
  reads.take_chat_hidden_noted = [] { return docking::CHAT_HIDDEN_NOTED.exchange(true); };
  reads.ball_now = [&] { return ball.load(); };
  reads.foreground_is_own = [] { return shell::is_own_window(GetForegroundWindow()); };

  const docking::PassDecision d = docking::decide_pass(flags, counters, reads);
  counters = d.counters;
  using A = docking::PassAction;
  for (const A action : d.actions) {
    switch (action) {
      case A::ForgetDocked: chat::LAST_DOCKED_CHAT_HWND.exchange(nullptr); break;
      case A::NoteChatHidden: docking::CHAT_HIDDEN_NOTED.exchange(true); break;
      case A::RearmChatHidden: docking::CHAT_HIDDEN_NOTED.exchange(false); break;
      case A::ClearCollapsedBySnap: docking::COLLAPSED_BY_SNAP.exchange(false); break;
      case A::SetCollapsedBySnap: docking::COLLAPSED_BY_SNAP.exchange(true); break;
      case A::ClearManual: manual.exchange(false); break;
      case A::ClearBall: ball.exchange(false); break;
      case A::SetBall: ball.exchange(true); break;
      case A::HideBall: ball_hide(); break;
      case A::ShowBall: ball_show(); break;
      case A::ShowPanelQuietly: show_float(app, false); break;
      case A::Prewarm: start_prewarm(app); break;
      case A::LogCollapse:
        vel::logf("[snap] 聊天窗口不可吸附 → 主窗收进悬浮球 (hwnd={}, 可见={})", fmt::ptr(hit.window),
                  hit.window != nullptr && IsWindowVisible(hit.window) != FALSE);
        break;
      case A::HideFloat: shell::hide_window(app, kFloat); break;
      case A::ScheduleUnload: schedule_float_unload(app); break;
      case A::Dock: dock_to(app, hit.window, z_order, clock); break;
    }
  }
}

}  // namespace

void run_docking_loop(shell::App& app, vel::Signal& wake, const vel::Clock& clock, const std::atomic<bool>& stop) {
  docking::ZOrderMemory z_order;
  docking::run_pass_loop(clock, wake, stop,
                         [&](docking::LoopCounters& counters) { run_pass(app, counters, z_order, clock); });
}

void docking_loop(shell::App* app, vel::Signal* wake) {
  static const std::atomic<bool> never{false};
  run_docking_loop(*app, *wake, vel::real_clock(), never);
}

SnapOutcome snap_to_wechat(shell::App& app) {
  HWND chat = chat::find_chat_window();
  if (chat == nullptr) return {false, "未找到微信窗口，请先打开微信"};
  const std::optional<chat::Frame> frame = chat::window_frame(chat);
  if (!frame) return {false, "找到微信窗口但无法获取其位置"};
  const std::optional<shell::Size> size = shell::window_outer_size(app, kFloat);
  if (!size) return {true, "找到微信窗口但无法获取悬浮窗尺寸"};
  const std::vector<shell::MonitorInfo> monitors = shell::monitors(app);
  HWND panel = static_cast<HWND>(shell::window_native_handle(app, kFloat));
  const chat::FrameOffset offset = panel ? chat::dwm_frame_offset(panel) : chat::FrameOffset{};
  const shell::Point target = docking::snap_target(*frame, offset, size->width, docking::dock_right_edge(monitors, *frame));
  shell::set_window_position(app, kFloat, target);
  return {true, fmt::format("已吸附到微信 (窗口 {},{} - {},{})", frame->left, frame->top, frame->right, frame->bottom)};
}

void start_docking_threads(shell::App& app) {
  // Lives until exit, shared by the two threads.
  static vel::Signal wake;
  shell::App* a = &app;
  vel::start_detached("docking", [a] { docking_loop(a, &wake); });
  vel::start_detached("window-event hook", [] { docking::win_event_watch_loop(&wake); });
}

}  // namespace webui
