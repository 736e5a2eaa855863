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

// What the docking thread keeps from one placement to the next.
struct DockMemory {
  docking::ZOrderMemory z_order;
  docking::MonitorMemory monitors;
};

// Places the panel beside the chat window the pass found. The panel is read and moved on this
// thread through the handle the shell recorded, without a task for the event loop: the loop is
// kept busy enough by the move itself (the system carries it out on the window's own thread).
void dock_to(shell::App& app, const chat::ChatWindowHit& chat, HWND front, DockMemory& memory, const vel::Clock& clock) {
  chat::LAST_DOCKED_CHAT_HWND.exchange(chat.window);
  const HWND panel = static_cast<HWND>(shell::window_handle_now(app, kFloat));
  if (panel == nullptr) return;
  if (!IsWindowVisible(panel)) shell::show_window(app, kFloat);
  // The search has just read the frame of the window it found, in most cases.
  const std::optional<chat::Frame> frame = chat.frame ? chat.frame : chat::window_frame(chat.window);
  RECT outer{};
  if (!frame || !GetWindowRect(panel, &outer)) return;
  const auto now = clock.now();
  if (docking::monitors_due(memory.monitors, *frame, now)) memory.monitors = {shell::monitors(app), true, now};
  const int right_edge = docking::dock_right_edge(memory.monitors.monitors, *frame);
  const chat::FrameOffset offset = chat::dwm_frame_offset(panel);
  const docking::DockMove move =
      docking::plan_dock_move(*frame, offset, {outer.right - outer.left, outer.bottom - outer.top}, right_edge,
                              shell::Point{outer.left, outer.top});
  // Just behind the chat window; while pinned, the panel's Z order belongs to the always-on-top
  // setting. A move and a due placement go in one call: each call costs the window's thread a
  // whole repositioning.
  const bool z_due = !shell::state<docking::TopmostState>(app).value.load() &&
                     docking::z_order_due(memory.z_order, chat::id_of(chat.window), chat::id_of(front), now);
  if (!move.move_to && !z_due) return;
  const shell::Point to = move.move_to.value_or(shell::Point{});
  // A move alone is carried out quietly: the panel's window paints nothing of its own (its page
  // is shown by the browser), so a move leaves nothing of it to redraw, copy or erase, and nothing
  // adjusts a move before it happens; the window's thread is spared the paint and the extra
  // message of each move of a drag. A change of Z order may uncover the panel, and is drawn.
  const UINT quiet = z_due ? 0 : (SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
  SetWindowPos(panel, z_due ? chat.window : nullptr, to.x, to.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | quiet | (move.move_to ? 0 : SWP_NOMOVE));
  if (z_due) memory.z_order = {true, chat::id_of(chat.window), chat::id_of(front), now};
}

void run_pass(shell::App& app, docking::LoopCounters& counters, DockMemory& memory, const vel::Clock& clock) {
  auto& ball = shell::state<docking::BallState>(app).value;
  auto& manual = shell::state<docking::ManualShowState>(app).value;
  docking::PassFlags flags;
  flags.logged_in = shell::state<session::AuthState>(app).has_token();
  flags.snap_on = shell::state<docking::SnapState>(app).value.load();
  flags.ball = ball.load();
  flags.collapsed_by_snap = docking::COLLAPSED_BY_SNAP.load();
  flags.prewarm_allowed = prewarm_allowed_now();

  chat::ChatWindowHit hit;
  HWND front = nullptr;
  docking::PassReads reads;
  reads.float_exists = [&] { return shell::window_handle_now(app, kFloat) != nullptr; };
  bool searched = false;
  reads.chat_state = [&] {
    hit = chat::find_chat_window_state();
    searched = true;
    return hit.state;
  };
  reads.manual_now = [&] { return manual.load(); };
  reads.take_chat_hidden_noted = [] { return docking::CHAT_HIDDEN_NOTED.exchange(true); };
  reads.ball_now = [&] { return ball.load(); };
  reads.foreground_is_own = [&] {
    // The search of this pass read the window in front a moment ago.
    front = searched ? hit.foreground : GetForegroundWindow();
    const chat::WindowId chat_found = hit.state == chat::ChatWindowState::NotFound ? 0 : chat::id_of(hit.window);
    return docking::foreground_is_own(chat::id_of(front), chat_found,
                                      [](chat::WindowId id) { return shell::is_own_window(chat::hwnd_of(id)); });
  };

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
      case A::Dock: dock_to(app, hit, front, memory, clock); break;
    }
  }
}

}  // namespace

void run_docking_loop(shell::App& app, vel::Signal& wake, const vel::Clock& clock, const std::atomic<bool>& stop) {
  DockMemory memory;
  docking::run_pass_loop(clock, wake, stop,
                         [&](docking::LoopCounters& counters) { run_pass(app, counters, memory, clock); });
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
