// The panel's UI thread: window class, creation, the corner request, the follow hook, the
// message loop, and the window procedure with creation, show, hide, close, refresh, worker
// results, follow, paint, erase, the tick, and the routing of input, menu and edit messages.
#include "panel/panel_window_win.h"

#include <dwmapi.h>

#include <algorithm>
#include <optional>

#include "common/log.h"
#include "common/text_win.h"
#include "config/identity.h"
#include "panel/inline_edit_win.h"
#include "panel/panel_input_win.h"
#include "panel/native_panel_win.h"
#include "panel/panel_docking_win.h"
#include "panel/panel_inbox.h"
#include "panel/panel_menu_win.h"
#include "panel/panel_messages.h"
#include "panel/panel_paint_win.h"
#include "panel/panel_routines.h"
#include "panel/panel_state.h"
#include "panel/panel_toast.h"
#include "panel/panel_window.h"

namespace panel {

static_assert(kAppMessageBase == WM_APP);

namespace {

// The rounded-corner request of Windows 11, which the toolchain's headers do not know yet.
constexpr DWORD kDwmWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
constexpr DWORD kDwmCornerRound = 2;              // DWMWCP_ROUND

std::optional<PanelWindowParts> PANEL_PARTS;
std::atomic<HWINEVENTHOOK> PANEL_HOOK{nullptr};

UINT system_window_dpi(HWND hwnd) { return GetDpiForWindow(hwnd); }

std::optional<PanelRect> work_area() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return std::nullopt;
  return PanelRect{r.left, r.top, r.right, r.bottom};
}

int whole(double dpi) { return static_cast<int>(dpi); }

LRESULT on_create(HWND hwnd) {
  const double dpi = usable_dpi(PANEL_WINDOW_DPI.load()(hwnd));
  PANEL_PARTS.reset();
  PanelWindowParts& parts = PANEL_PARTS.emplace();
  parts.hwnd = hwnd;
  parts.fonts = create_panel_fonts(dpi);
  parts.edit_single = create_inline_edit(hwnd, kEditSingleId, parts.fonts.at(kFontEdit), false);
  parts.edit_multi = create_inline_edit(hwnd, kEditMultiId, parts.fonts.at(kFontEdit), true);
  PANEL_STATE.install(new_panel_state(dpi, panel_routines(), panel_app_handle()));
  SetTimer(hwnd, PANEL_TICK_TIMER, kPanelTickMs, nullptr);
  repaint_panel();
  return 0;
}

// New fonts first, given to both edits, and only then the old set deleted, so that no control
// is left holding a deleted font.
void rebuild_fonts(PanelWindowParts& parts, double dpi) {
  PanelFonts old = std::move(parts.fonts);
  parts.fonts = create_panel_fonts(dpi);
  set_inline_edit_font(parts.edit_single, parts.fonts.at(kFontEdit));
  set_inline_edit_font(parts.edit_multi, parts.fonts.at(kFontEdit));
}

LRESULT on_show(WPARAM wp) {
  HWND h = PANEL_HWND.load();
  if (!h) return 0;
  PanelState* state = PANEL_STATE.require();
  if (!state || !PANEL_PARTS) return 0;
  // A minimised tool window has no taskbar button to come back from: a show restores it.
  if (IsIconic(h)) ShowWindow(h, SW_SHOWNOACTIVATE);

  RECT before{};
  GetWindowRect(h, &before);
  const ShowPlan plan = plan_panel_show(state->dpi, usable_dpi(PANEL_WINDOW_DPI.load()(h)), state->back_size,
                                        work_area(), {before.left, before.top});
  if (plan.rebuild) {
    rebuild_fonts(*PANEL_PARTS, plan.dpi);
    state->dpi = plan.dpi;
    SetWindowPos(h, nullptr, 0, 0, plan.size.width, plan.size.height, SWP_NOMOVE | SWP_NOZORDER);
  }
  state->back_size = plan.back_size;
  if (plan.move_to) SetWindowPos(h, nullptr, plan.move_to->x, plan.move_to->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  ShowWindow(h, SW_SHOW);
  PANEL_VISIBLE.store(true);
  RECT r{};
  GetWindowRect(h, &r);
  vel::logf("[panel] 已显示 rect=({},{},{},{}) 尺寸={}x{} dpi={}", r.left, r.top, r.right, r.bottom, r.right - r.left,
            r.bottom - r.top, whole(state->dpi));
  if (wp != 0) SetForegroundWindow(h);
  if (panel_routines().refresh_from_cloud) state->logged_in = panel_routines().refresh_from_cloud();
  repaint_panel();
  return 0;
}

// Without a session nothing is fetched, so the footer's log-in link is painted now; with one,
// the results repaint when they come.
LRESULT on_refresh() {
  PanelState* state = PANEL_STATE.get();
  if (!state || !panel_routines().refresh_from_cloud) return 0;
  state->logged_in = panel_routines().refresh_from_cloud();
  if (!state->logged_in) repaint_panel();
  return 0;
}

// A hide request, and also a close request: the panel is never destroyed, since nothing could
// bring a destroyed panel back during the run.
LRESULT on_hide(HWND hwnd) {
  hide_inline_edits();
  ShowWindow(hwnd, SW_HIDE);
  PANEL_VISIBLE.store(false);
  return 0;
}

// The tick: a toast past its time goes, hidden panel or not, and the panel shows it gone; then,
// unless the user is dragging it, one docking step of the shown panel.
void on_tick() {
  PanelState* state = PANEL_STATE.get();
  if (!state) return;
  if (expire_toast(*state, std::chrono::steady_clock::now())) repaint_panel();
  if (PANEL_VISIBLE.load() && !state->dragging) run_docking_step();
}

}  // namespace

std::atomic<UINT (*)(HWND)> PANEL_WINDOW_DPI{system_window_dpi};

void BackBuffer::rebuild(HDC like, int32_t width, int32_t height) {
  release();
  dc_.reset(CreateCompatibleDC(like));
  bitmap_.reset(CreateCompatibleBitmap(like, std::max(width, 1), std::max(height, 1)));
  if (dc_ && bitmap_) old_bitmap_ = SelectObject(dc_.get(), bitmap_.get());
  ++builds_;
}

void BackBuffer::release() {
  if (dc_ && old_bitmap_) SelectObject(dc_.get(), old_bitmap_);
  old_bitmap_ = nullptr;
  bitmap_.reset();
  dc_.reset();
}

PanelWindowParts* panel_window_parts() { return PANEL_PARTS ? &*PANEL_PARTS : nullptr; }

void repaint_panel() {
  if (HWND h = PANEL_HWND.load()) InvalidateRect(h, nullptr, FALSE);
}

void repaint_panel_now() {
  if (HWND h = PANEL_HWND.load()) {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
  }
}

LRESULT CALLBACK panel_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return on_create(hwnd);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      if (!PANEL_STATE.get()) break;
      paint_panel(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wp != PANEL_TICK_TIMER) break;
      on_tick();
      return 0;
    case WM_CLOSE:
    case WM_PANEL_HIDE:
      return on_hide(hwnd);
    case WM_PANEL_SHOW:
      return on_show(wp);
    case WM_PANEL_REFRESH:
      return on_refresh();
    case WM_PANEL_INBOX:
      drain_panel_inbox();
      return 0;
    case WM_PANEL_FOLLOW:
      run_docking_step();
      return 0;
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
      forget_monitors();
      break;
    case WM_SETCURSOR:
      return on_set_cursor(hwnd);
    case WM_MOUSEMOVE:
      return on_mouse_move(hwnd, wp, lp);
    case WM_LBUTTONDOWN:
      return on_left_down(hwnd, lp);
    case WM_LBUTTONUP:
      return on_left_up();
    case WM_RBUTTONUP:
      return on_right_up(lp);
    case WM_CAPTURECHANGED:
      return on_capture_changed();
    case WM_MOUSEWHEEL:
      return on_wheel(wp);
    case WM_KEYDOWN:
      return on_panel_key(wp, GetKeyState(VK_SHIFT) < 0);
    case WM_PANEL_EDIT_KEY:
      return on_panel_key(wp, lp != 0);
    case WM_COMMAND:
      return on_edit_command(wp);
    case WM_CTLCOLOREDIT:
      return on_edit_colour(reinterpret_cast<HDC>(wp));
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void run_panel_window() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = panel_wnd_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPanelWindowClass;
  RegisterClassW(&wc);

  const double system_dpi = usable_dpi(GetDpiForSystem());
  const PanelSize size = panel_window_size(system_dpi);
  const PanelPoint at = centred_position(work_area(), size);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPanelWindowClass,
                              vel::wide(config::kShortName).c_str(), WS_POPUP, at.x, at.y, size.width, size.height,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) {
    vel::logf("[panel] CreateWindowExW 失败 lastError={}", static_cast<unsigned long>(GetLastError()));
    vel::log_line("[panel] 原生主界面创建失败");
    return;
  }
  vel::logf("[panel] 窗口已建 size={}x{} pos=({},{}) dpi={}", size.width, size.height, at.x, at.y, whole(system_dpi));
  const DWORD corner = kDwmCornerRound;
  DwmSetWindowAttribute(hwnd, kDwmWindowCornerPreference, &corner, sizeof(corner));
  PANEL_HWND.store(hwnd);
  vel::log_line("[panel] 原生主界面已创建（零 WebView2）");

  if (!PANEL_HOOK.load()) {
    PANEL_HOOK.store(SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                     on_panel_follow_event, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
    vel::log_line("[panel] 磁吸跟随钩子已安装");
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(hwnd, PANEL_TICK_TIMER);
}

void native_panel_thread() { run_panel_window(); }

}  // namespace panel
