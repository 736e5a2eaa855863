// The docking step's ports on Win32, and the hook callback that asks for a step.
#include "panel/panel_docking_win.h"

#include <optional>
#include <vector>

#include "ball/ball_win.h"
#include "chat/chat_finder_win.h"
#include "docking/panel_flags.h"
#include "panel/inline_edit_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_state.h"
#include "shell/app.h"
#include "shell/managed_states.h"

namespace panel {

namespace {

// Ties the docking step to the desktop in a loop. The step stores the chat window it found in
// FOLLOW_TARGET_HWND; the hook's callback compares each event with it and posts WM_PANEL_FOLLOW to
// ask for another step. The callback itself moves nothing. The monitor list is read on first use
// and kept until forget_monitors drops it.
PanelRect rect_of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

std::optional<std::vector<MonitorArea>> MONITORS;  // UI thread only; none: to be read

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) {
  // The size must be filled in before the call, or GetMonitorInfoW fails.
  MONITORINFO info{sizeof(info)};
  if (GetMonitorInfoW(monitor, &info))
    reinterpret_cast<std::vector<MonitorArea>*>(out)->push_back({rect_of(info.rcMonitor), rect_of(info.rcWork)});
  // TRUE continues the enumeration, so one unreadable monitor does not hide those after it.
  return TRUE;
}

const std::vector<MonitorArea>& known_monitors() {
  if (!MONITORS) {
    // The list must exist before the enumeration, which fills it through its address. If nothing
    // is collected it stays as an empty list, and is not read again until forget_monitors.
    MONITORS.emplace();
    EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&*MONITORS));
  }
  return *MONITORS;
}

// The work area of the monitor the chat window is on (nearest to it), so that a chat window on a
// second monitor keeps the panel on that monitor; the primary one's when none can be read.
PanelRect work_area_of(const PanelRect& chat) {
  // Gives none only when the list is empty, since a chat window outside every monitor still gets
  // the nearest.
  if (const std::optional<PanelRect> work = work_area_for(chat, known_monitors())) return *work;
  RECT primary{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary, 0);
  return rect_of(primary);
}

}  // namespace

std::atomic<HWND> FOLLOW_TARGET_HWND{nullptr};

DockPorts panel_docking_ports() {
  DockPorts p;
  p.find_chat_window = [] {
    const chat::ChatWindowHit hit = chat::find_chat_window_state();
    return chat::ChatWindowFound{chat::id_of(hit.window), hit.state};
  };
  p.set_follow_target = [](chat::WindowId window) { FOLLOW_TARGET_HWND.exchange(chat::hwnd_of(window)); };
  p.panel_visible = [] { return PANEL_VISIBLE.load(); };
  p.hide_inline_edits = [] { hide_inline_edits(); };
  p.hide_panel = [] {
    ShowWindow(PANEL_HWND.load(), SW_HIDE);
    // Cleared together with the hiding, since panel_visible reads this flag and not the window;
    // left set, every step would collapse the panel again.
    PANEL_VISIBLE.exchange(false);
  };
  p.mark_collapsed_by_snap = [] { docking::COLLAPSED_BY_SNAP.exchange(true); };
  p.has_app = [] { return panel_app_handle() != nullptr; };
  p.set_ball_state = [] {
    if (shell::App* app = panel_app_handle())
      if (auto* ball = shell::states(*app).get<docking::BallState>()) ball->value.exchange(true);
  };
  p.show_ball = ball::post_ball_show;
  p.chat_rect = [](chat::WindowId window) -> std::optional<PanelRect> {
    RECT r{};
    // The chat window can close between being found and being measured; the step then ends without
    // a move.
    if (!GetWindowRect(chat::hwnd_of(window), &r)) return std::nullopt;
    return rect_of(r);
  };
  p.panel_rect = [] {
    RECT r{};
    GetWindowRect(PANEL_HWND.load(), &r);
    return rect_of(r);
  };
  p.work_area = work_area_of;
  p.move_panel = [](PanelPoint to) {
    // SWP_NOSIZE and SWP_NOZORDER make the zero size and the null window before it ignored.
    SetWindowPos(PANEL_HWND.load(), nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  };
  return p;
}

// Only drops the list, so several change notices in a row cost a single new read, at the next step
// that needs it.
void forget_monitors() { MONITORS.reset(); }

void run_docking_step() {
  PanelState* state = PANEL_STATE.get();
  // Both are needed: the state holds the docking switch and DPI, and the window is what gets
  // measured and moved.
  if (!state || !PANEL_HWND.load()) return;
  docking_step(state->snap_on, state->dpi, panel_docking_ports());
}

void CALLBACK on_panel_follow_event(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object_id, LONG child_id, DWORD, DWORD) {
  // Location events also arrive for carets, child objects and unrelated windows; this test drops
  // them before anything is posted.
  if (!follows_event(chat::id_of(FOLLOW_TARGET_HWND.load()), chat::id_of(hwnd), object_id, child_id)) return;
  if (HWND panel = PANEL_HWND.load()) PostMessageW(panel, WM_PANEL_FOLLOW, 0, 0);
}

}  // namespace panel
