// Docking "float" on the real desktop: the docking thread, the panel's placements on the event
// loop's thread with the hook that follows the docked chat window there, the one-off snap, and
// their start. Every decision is taken in dock_pass, chat_event_hook and dock_geometry; this file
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
#include "docking/chat_event_hook_win.h"
#include "docking/panel_flags.h"
#include "session/auth_state.h"
#include "shell/web_window.h"
#include "config/identity.h"

namespace webui {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kFloat = config::kFloatLabel;

// What the event loop's thread keeps for docking. Every placement of the panel is carried out
// there, on the thread that owns the panel's window, whether a docking pass or a move of the chat
// window asked for it: a move then costs the system no round trip between threads, and two
// placements never cross.
struct LoopDocking {
  docking::ZOrderMemory z_order;
  docking::MonitorMemory monitors;
  const vel::Clock* clock = &vel::real_clock();
  vel::UniqueWinEventHook hook;
  bool placing = false;  // a placement is under way (a callback inside it places nothing)
};
LoopDocking& loop_docking() {
  static LoopDocking docking;  // the loop's thread only
  return docking;
}

// The chat window the last working pass docked the panel to, which the loop's thread then
// follows by itself on every move; null once a pass did anything else. With it, the window in
// front as that pass read it, and whether that pass's placement still waits for the loop.
std::atomic<HWND> DOCKED_TO{nullptr};
std::atomic<HWND> DOCKED_FRONT{nullptr};
std::atomic<bool> PLACEMENT_QUEUED{false};

// Places the panel beside chat window `chat`, on the loop's thread; `front` is the window in
// front as last read.
void place_panel(shell::App& app, HWND chat, const chat::Frame& frame, HWND front) {
  LoopDocking& loop = loop_docking();
  if (loop.placing) return;
  loop.placing = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{loop.placing};

  const HWND panel = static_cast<HWND>(shell::window_handle_now(app, kFloat));
  if (panel == nullptr) return;
  if (!IsWindowVisible(panel)) shell::show_window(app, kFloat);
  RECT outer{};
  if (!GetWindowRect(panel, &outer)) return;
  const auto now = loop.clock->now();
  if (docking::monitors_due(loop.monitors, frame, now)) loop.monitors = {shell::monitors(app), true, now};
  const int right_edge = docking::dock_right_edge(loop.monitors.monitors, frame);
  const chat::FrameOffset offset = chat::dwm_frame_offset(panel);
  const docking::DockMove move =
      docking::plan_dock_move(frame, offset, {outer.right - outer.left, outer.bottom - outer.top}, right_edge,
                              shell::Point{outer.left, outer.top});
  // Just behind the chat window; while pinned, the panel's Z order belongs to the always-on-top
  // setting. A move and a due placement go in one call: each call costs a whole repositioning.
  const bool z_due = !shell::state<docking::TopmostState>(app).value.load() &&
                     docking::z_order_due(loop.z_order, chat::id_of(chat), chat::id_of(front), now);
  if (!move.move_to && !z_due) return;
  const shell::Point to = move.move_to.value_or(shell::Point{});
  // A move alone is carried out quietly: the panel's window paints nothing of its own (its page
  // is shown by the browser), so a move leaves nothing of it to redraw, copy or erase, and nothing
  // adjusts a move before it happens. A change of Z order may uncover the panel, and is drawn.
  const UINT quiet = z_due ? 0 : (SWP_NOZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
  SetWindowPos(panel, z_due ? chat : nullptr, to.x, to.y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | quiet | (move.move_to ? 0 : SWP_NOMOVE));
  if (z_due) loop.z_order = {true, chat::id_of(chat), chat::id_of(front), now};
}

// The placement a docking pass asked for, on the loop's thread: beside the window it docked to,
// unless a later pass did something else meanwhile.
void place_for_pass(shell::App& app) {
  PLACEMENT_QUEUED.exchange(false);
  const HWND chat = DOCKED_TO.load();
  if (chat == nullptr) return;
  if (const std::optional<chat::Frame> frame = chat::window_frame(chat))
    place_panel(app, chat, *frame, DOCKED_FRONT.load());
}

// A pass that finds no chat window hides the panel again and again: only a shown one is worth a
// task for the loop's thread.
void hide_panel(shell::App& app) {
  const HWND panel = static_cast<HWND>(shell::window_handle_now(app, kFloat));
  if (panel != nullptr && !IsWindowVisible(panel)) return;
  shell::hide_window(app, kFloat);
}

// What the docking thread keeps from one pass to the next: the Z order it last asked for.
struct PassMemory {
  docking::ZOrderMemory z_order_asked;
};

// A pass docks the panel to the chat window it found: the window is remembered at once, and when
// the panel is not in its place (or its Z order is due) the placement is handed to the loop's
// thread without waiting for it, one at a time (a pass that finds one still queued only updates
// what it will read).
void dock_to(shell::App& app, const chat::ChatWindowHit& hit, HWND front, PassMemory& memory, const vel::Clock& clock) {
  const HWND chat = hit.window;
  chat::LAST_DOCKED_CHAT_HWND.exchange(chat);
  DOCKED_FRONT.exchange(front);
  DOCKED_TO.exchange(chat);
  const HWND panel = static_cast<HWND>(shell::window_handle_now(app, kFloat));
  if (panel == nullptr) return;
  // The search has just read the frame of the window it found, in most cases.
  const std::optional<chat::Frame> frame = hit.frame ? hit.frame : chat::window_frame(chat);
  RECT outer{};
  if (!frame || !GetWindowRect(panel, &outer)) return;
  const auto now = clock.now();
  const bool z_due = !shell::state<docking::TopmostState>(app).value.load() &&
                     docking::z_order_due(memory.z_order_asked, chat::id_of(chat), chat::id_of(front), now);
  if (!docking::placement_wanted(*frame, chat::dwm_frame_offset(panel), IsWindowVisible(panel) != FALSE,
                                 {outer.left, outer.top}, z_due))
    return;
  if (z_due) memory.z_order_asked = {true, chat::id_of(chat), chat::id_of(front), now};
  if (PLACEMENT_QUEUED.exchange(true)) return;
  shell::App* a = &app;
  if (!shell::post_to_loop(app, [a] { place_for_pass(*a); })) PLACEMENT_QUEUED.exchange(false);
}

// A move of the docked chat window, on the loop's thread, through the hook: the panel follows at
// once, or the docking pass is woken to look at it.
void follow_chat_window(shell::App& app, chat::WindowId id, vel::Signal& wake) {
  const HWND chat = chat::hwnd_of(id);
  const std::optional<chat::Frame> frame = chat::window_frame(chat);
  const HWND front = GetForegroundWindow();
  const bool front_is_own = docking::foreground_is_own(
      chat::id_of(front), id, [](chat::WindowId w) { return shell::is_own_window(chat::hwnd_of(w)); });
  if (!docking::follows_at_once(frame, front_is_own)) {
    wake.raise();
    return;
  }
  place_panel(app, chat, *frame, front);
}

void run_pass(shell::App& app, docking::LoopCounters& counters, PassMemory& memory, const vel::Clock& clock) {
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
  // Only a pass that docks lets the loop's thread follow the chat window by itself.
  if (d.step != docking::PassStep::Dock) DOCKED_TO.exchange(nullptr);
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
      case A::HideFloat: hide_panel(app); break;
      case A::ScheduleUnload: schedule_float_unload(app); break;
      case A::Dock: dock_to(app, hit, front, memory, clock); break;
    }
  }
}

}  // namespace

void run_docking_loop(shell::App& app, vel::Signal& wake, const vel::Clock& clock, const std::atomic<bool>& stop) {
  shell::run_on_loop(app, [&clock] {
    LoopDocking& loop = loop_docking();
    loop.z_order = {};
    loop.monitors = {};
    loop.clock = &clock;
  });
  PassMemory memory;
  docking::run_pass_loop(clock, wake, stop,
                         [&](docking::LoopCounters& counters) { run_pass(app, counters, memory, clock); });
  DOCKED_TO.exchange(nullptr);
  shell::run_on_loop(app, [] { loop_docking().clock = &vel::real_clock(); });
}

void docking_loop(shell::App* app, vel::Signal* wake) {
  static const std::atomic<bool> never{false};
  run_docking_loop(*app, *wake, vel::real_clock(), never);
}

bool start_docking_hook(shell::App& app, vel::Signal& wake) {
  bool installed = false;
  shell::App* a = &app;
  vel::Signal* w = &wake;
  shell::run_on_loop(app, [&] {
    docking::ChatEventRoutines routines;
    routines.wake = w;
    routines.follow_state = [a] {
      docking::FollowState state;
      state.docked = chat::id_of(DOCKED_TO.load());
      state.logged_in = shell::state<session::AuthState>(*a).has_token();
      state.snap_on = shell::state<docking::SnapState>(*a).value.load();
      state.ball = shell::state<docking::BallState>(*a).value.load();
      return state;
    };
    routines.follow = [a, w](chat::WindowId chat) { follow_chat_window(*a, chat, *w); };
    LoopDocking& loop = loop_docking();
    loop.hook.reset();
    loop.hook = docking::install_chat_event_hook(std::move(routines));
    installed = static_cast<bool>(loop.hook);
  });
  return installed;
}

void stop_docking_hook(shell::App& app) {
  shell::run_on_loop(app, [] { loop_docking().hook.reset(); });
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
  // Lives until exit: the docking thread waits on it, the hook and our windows' loss of the
  // activation raise it.
  static vel::Signal wake;
  shell::App* a = &app;
  vel::start_detached("docking", [a] { docking_loop(a, &wake); });
  start_docking_hook(app, wake);
  shell::set_activation_lost_listener(app, [] { wake.raise(); });
}

}  // namespace webui
