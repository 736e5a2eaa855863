// Web windows as real Win32 top-level windows: build options to styles, the window procedure,
// and the operations and queries, each carried out on the loop thread.
#include <windows.h>
#include <shellapi.h>

#include "common/text_win.h"
#include "shell/app_internal_win.h"
#include "shell/web_window.h"

namespace shell {

namespace {

// The flag drops before the page is opened, so a call that arrives while open_page is still
// running, or any later show, finds nothing pending. Both the window procedure and
// open_window_page come through here on the loop thread, which is why the flag needs no lock.
void open_pending_page(App& app, const std::string& label, WindowRecord& rec) {
  if (!rec.page_pending) return;
  rec.page_pending = false;
  open_page(rec.options, app.pages.open_window(label, rec.options.page));
}

// Messages can arrive before WM_NCCREATE has stored the App pointer (WM_GETMINMAXINFO does for
// overlapped windows), so each case checks `app` for null first. A case that breaks goes on to
// DefWindowProcW; one that returns 0 keeps the default handling from running.
LRESULT CALLBACK web_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  auto* app = reinterpret_cast<App*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_GETMINMAXINFO: {
      if (!app) break;
      for (auto& [label, rec] : app->windows) {
        // A record's hwnd stays null until CreateWindowExW has returned, so messages sent during
        // creation match no record and get the default treatment.
        if (rec.hwnd != hwnd) continue;
        RECT r{0, 0, 0, 0};
        // The minimum is kept in logical pixels of the client area, while Windows wants the outer
        // size in physical ones. At 144 DPI the scale is 1.5, so a minimum width of 400 becomes
        // 600, and AdjustWindowRectEx then adds the frame of the window's current styles.
        const double scale = GetDpiForWindow(hwnd) / 96.0;
        r.right = static_cast<LONG>(rec.options.min_inner_width * scale);
        r.bottom = static_cast<LONG>(rec.options.min_inner_height * scale);
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
        // A minimum of 0 leaves the system's own limit in place for that dimension.
        if (rec.options.min_inner_width > 0) mmi->ptMinTrackSize.x = r.right - r.left;
        if (rec.options.min_inner_height > 0) mmi->ptMinTrackSize.y = r.bottom - r.top;
        return 0;
      }
      break;
    }
    case WM_WINDOWPOSCHANGED: {
      // Every way of showing the window passes here (ShowWindow, SetWindowPos from any thread).
      if (!app || !(reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW)) break;
      for (auto& [label, rec] : app->windows) {
        if (rec.hwnd != hwnd) continue;
        open_pending_page(*app, label, rec);
        break;
      }
      break;
    }
    case WM_CLOSE: {
      // The hook is copied out of the record, so it stays alive while it runs even if it destroys
      // the window and the record goes with it.
      std::function<void(App&)> on_close;
      if (app)
        for (auto& [label, rec] : app->windows)
          if (rec.hwnd == hwnd) on_close = rec.hooks.on_close_request;
      if (on_close) on_close(*app);
      else DestroyWindow(hwnd);
      // Passing WM_CLOSE on to DefWindowProcW would destroy the window even when the hook decided
      // to keep it.
      return 0;
    }
    case WM_ACTIVATEAPP:
      // The activation went to a window of another thread; every top-level window of this
      // thread hears it, so a listener may be told more than once.
      if (app && !wp && app->on_activation_lost) app->on_activation_lost();
      break;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window receives, so the cleanup runs here for every
      // route of destruction.
      if (app) on_web_window_gone(*app, hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Registration is tried once per process; later calls return that first outcome, success or
// failure.
bool register_class() {
  static const bool ok = [] {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = web_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kWebWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  return ok;
}

// Reads app.windows without a lock, so call it only on the loop thread. Null means either an
// unknown label or a window whose creation has not finished.
HWND find(App& app, std::string_view label) {
  auto it = app.windows.find(label);
  return it == app.windows.end() ? nullptr : it->second.hwnd;
}

// Runs `op` on the loop thread with the window's handle; false when the window is missing.
template <typename Op>
bool with_window(App& app, std::string_view label, Op op) {
  // The lambda writes to these locals by reference, so this relies on run_on_loop not returning
  // while the lambda may still run. The result is also false when the loop has ended.
  bool found = false;
  std::string key(label);
  run_on_loop(app, [&] {
    if (HWND h = find(app, key)) {
      found = true;
      op(h);
    }
  });
  return found;
}

std::string missing(std::string_view label) { return "no window labelled `" + std::string(label) + "`"; }

// `what` failed on the window: the system's reason when it gave one.
std::string refused(std::string_view what, std::string_view label, DWORD code) {
  // With code 0 the text ends after the label, as in "cannot bring forward the window `float`";
  // any other code appends a colon and the system's text.
  std::string text = "cannot " + std::string(what) + " the window `" + std::string(label) + "`";
  if (code != 0) text += ": " + vel::win_error_text(code);
  return text;
}

// Runs `op` (which returns the error text of a refusal, or nothing) on the loop thread with the
// window's handle.
template <typename Op>
WindowResult operate(App& app, std::string_view label, Op op) {
  WindowResult result;
  bool found = false;
  std::string key(label);
  const bool ran = run_on_loop(app, [&] {
    if (HWND h = find(app, key)) {
      found = true;
      result.error = op(h);
    }
  });
  // `ran` is tested first because `found` is also false when the lambda never ran.
  if (!ran) result.error = "the event loop has ended";
  else if (!found) result.error = missing(label);
  return result;
}

}  // namespace

// The whole build runs on the loop thread because a window belongs to the thread that creates it,
// and its messages are delivered there.
std::optional<std::string> build_window(App& app, const WebWindowOptions& o, WebWindowHooks hooks) {
  std::optional<std::string> result;
  bool ran = run_on_loop(app, [&] {
    if (find(app, o.label)) {
      result = "a window labelled `" + o.label + "` already exists";
      return;
    }
    if (!register_class()) {
      result = "cannot register the web window class: " + vel::win_error_text(GetLastError());
      return;
    }
    DWORD style = o.decorations ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU);
    // A fixed-size window loses both the sizing border and the maximize button; a resizable one
    // without decorations gains the border, since WS_POPUP brings none.
    if (!o.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    else if (!o.decorations) style |= WS_THICKFRAME;
    DWORD ex = o.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    if (o.always_on_top) ex |= WS_EX_TOPMOST;

    HDC screen = GetDC(nullptr);
    // No window exists yet, so the scale comes from the screen: 120 DPI gives 1.25, and an inner
    // width of 800 becomes 1000 before the frame is added.
    const double scale = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    ReleaseDC(nullptr, screen);
    RECT r{0, 0, static_cast<LONG>(o.inner_width * scale), static_cast<LONG>(o.inner_height * scale)};
    AdjustWindowRectEx(&r, style, FALSE, ex);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Windows picks the place of an overlapped window given CW_USEDEFAULT, but puts a WS_POPUP one
    // at 0,0.
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (o.center) {
      RECT work{};
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      // Adding work.left and work.top keeps the window clear of a taskbar docked left or on top.
      // With a work area from 0 to 1920 and w = 1000, x is 460.
      x = work.left + (work.right - work.left - w) / 2;
      y = work.top + (work.bottom - work.top - h) / 2;
    }
    // Register the record first: the window procedure looks it up during creation.
    app.windows[o.label] = WindowRecord{nullptr, o, std::move(hooks)};
    // The style lacks WS_VISIBLE, so the window starts hidden. The last argument reaches the
    // window procedure through WM_NCCREATE and is kept as a pointer, so the App must outlive the
    // window.
    HWND hwnd = CreateWindowExW(ex, kWebWindowClass, vel::wide(o.title).c_str(), style, x, y, w, h,
                                nullptr, nullptr, GetModuleHandleW(nullptr), &app);
    if (!hwnd) {
      // Without this the label would stay taken by a record that has no window.
      app.windows.erase(o.label);
      result = "cannot create the window `" + o.label + "`: " + vel::win_error_text(GetLastError());
      return;
    }
    WindowRecord& rec = app.windows[o.label];
    // Both fields must be set before the ShowWindow below: its WM_WINDOWPOSCHANGED finds the
    // record by hwnd and opens the page only if it is pending.
    rec.hwnd = hwnd;
    rec.page_pending = !o.page.empty();
    {
      std::lock_guard guard(app.handles_lock);
      // This second map serves window_handle_now, which reads it from other threads; hence the
      // lock, which app.windows does without.
      app.handles[o.label] = hwnd;
    }
    DragAcceptFiles(hwnd, FALSE);
    if (o.visible) ShowWindow(hwnd, SW_SHOW);
  });
  if (!ran) return std::string("the event loop has ended");
  return result;
}

bool window_exists(App& app, std::string_view label) {
  return with_window(app, label, [](HWND) {});
}

WindowResult open_window_page(App& app, std::string_view label) {
  return operate(app, label, [&app, key = std::string(label)](HWND) -> std::optional<std::string> {
    // No check for end() is needed: operate found this label just before, in the same run on the
    // loop thread.
    auto it = app.windows.find(key);
    open_pending_page(app, it->first, it->second);
    return std::nullopt;
  });
}

WindowResult show_window(App& app, std::string_view label) {
  return operate(app, label, [](HWND h) -> std::optional<std::string> {
    ShowWindow(h, SW_SHOWNOACTIVATE);
    return std::nullopt;
  });
}
WindowResult hide_window(App& app, std::string_view label) {
  return operate(app, label, [](HWND h) -> std::optional<std::string> {
    ShowWindow(h, SW_HIDE);
    return std::nullopt;
  });
}
WindowResult destroy_window(App& app, std::string_view label) {
  return operate(app, label, [label](HWND h) -> std::optional<std::string> {
    // Clearing the last error keeps an older failure's code out of the refusal text. DestroyWindow
    // bypasses WM_CLOSE, so on_close_request is not consulted, and WM_NCDESTROY has been handled
    // by the time it returns.
    SetLastError(0);
    if (DestroyWindow(h)) return std::nullopt;
    return refused("destroy", label, GetLastError());
  });
}
WindowResult unminimize_window(App& app, std::string_view label) {
  return operate(app, label, [](HWND h) -> std::optional<std::string> {
    // Without the IsIconic test this would also show a window that is merely hidden.
    if (IsIconic(h)) ShowWindow(h, SW_SHOWNOACTIVATE);
    return std::nullopt;
  });
}
WindowResult focus_window(App& app, std::string_view label) {
  return operate(app, label, [label](HWND h) -> std::optional<std::string> {
    // Windows may deny the foreground to a process the user is not working in. The keyboard focus
    // is set regardless, and code 0 is passed because no system reason is collected.
    const bool front = SetForegroundWindow(h) != FALSE;
    SetFocus(h);
    if (front) return std::nullopt;
    return refused("bring forward", label, 0);
  });
}
WindowResult set_window_always_on_top(App& app, std::string_view label, bool on) {
  return operate(app, label, [label, on](HWND h) -> std::optional<std::string> {
    if (SetWindowPos(h, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
      return std::nullopt;
    return refused("pin", label, GetLastError());
  });
}
WindowResult set_window_position(App& app, std::string_view label, Point p) {
  return operate(app, label, [label, p](HWND h) -> std::optional<std::string> {
    // SWP_NOZORDER and SWP_NOSIZE make the null handle and the zero sizes ignored; only the outer
    // top-left corner moves.
    if (SetWindowPos(h, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) return std::nullopt;
    return refused("move", label, GetLastError());
  });
}

std::optional<bool> window_visible(App& app, std::string_view label) {
  bool visible = false;
  // A hidden window yields false, while nullopt means no such window or an ended loop.
  if (!with_window(app, label, [&](HWND h) { visible = IsWindowVisible(h) != FALSE; })) return std::nullopt;
  return visible;
}
std::optional<Point> window_outer_position(App& app, std::string_view label) {
  RECT r{};
  if (!with_window(app, label, [&](HWND h) { GetWindowRect(h, &r); })) return std::nullopt;
  return Point{r.left, r.top};
}
std::optional<Size> window_outer_size(App& app, std::string_view label) {
  RECT r{};
  if (!with_window(app, label, [&](HWND h) { GetWindowRect(h, &r); })) return std::nullopt;
  // The right and bottom edges are exclusive, so left 100 and right 900 give a width of 800, frame
  // included.
  return Size{r.right - r.left, r.bottom - r.top};
}
void* window_native_handle(App& app, std::string_view label) {
  HWND out = nullptr;
  with_window(app, label, [&](HWND h) { out = h; });
  return out;
}
void* window_handle_now(App& app, std::string_view label) {
  if (app.loop_ended) return nullptr;
  std::lock_guard guard(app.handles_lock);
  auto it = app.handles.find(label);
  return it == app.handles.end() ? nullptr : it->second;
}
void set_activation_lost_listener(App& app, std::function<void()> listener) {
  // The window procedure reads the listener on this same thread, so no lock is needed. Once the
  // loop has ended the call has no effect.
  run_on_loop(app, [&] { app.on_activation_lost = std::move(listener); });
}

std::optional<WebWindowOptions> window_options(App& app, std::string_view label) {
  std::optional<WebWindowOptions> out;
  std::string key(label);
  run_on_loop(app, [&] {
    // The copy holds the options as given at the build; the move and always-on-top operations
    // above do not write back to them.
    auto it = app.windows.find(key);
    if (it != app.windows.end()) out = it->second.options;
  });
  return out;
}

}  // namespace shell
