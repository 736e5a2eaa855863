// The floating ball on its own UI thread: the layered window, its premultiplied picture in a DIB
// section, and the window procedure for show, hide, hover, drag and click.
#include "ball/ball_win.h"

#include <cstring>
#include <mutex>
#include <optional>

#include "common/thread.h"
#include "common/text_win.h"
#include "config/identity.h"
#include "docking/panel_flags.h"
#include "ball/ball_gesture.h"
#include "common/log.h"
#include "common/picture.h"
#include "shell/app.h"

namespace ball {

namespace {

constexpr UINT_PTR BALL_HOVER_TIMER = 0xB011;
constexpr UINT kHoverPeriodMs = 400;

std::atomic<bool> BALL_THREAD_STARTED{false};

std::atomic<bool> BALL_FIRST_FRAME_LOGGED{false};
BallRoutines g_routines;  // written before the ball's thread starts

// The ball's drawing and input state. The DC, the DIB section and the window live until the
// process ends, so they are plain handles.
struct BallSurface {
  std::vector<uint8_t> pixels;  // premultiplied BGRA, top-down, no padding
  HWND window = nullptr;
  HDC memory_dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ previous = nullptr;
  void* bits = nullptr;
  BallGesture gesture;
  int width = kBallWidth;
  int height = kBallHeight;
  uint8_t alpha = 0;  // constant alpha of the last frame that reached the window
};

// Taken only on the ball's thread around each handler's use of the surface (and by ball_look).
std::mutex BALL_SURFACE_LOCK;
std::optional<BallSurface> BALL_SURFACE;

BallPoint home_position() {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return ball_home(std::nullopt);
  return ball_home(WorkArea{r.left, r.top, r.right, r.bottom});
}

void present_ball_bitmap(BallSurface& s, uint8_t alpha) {
  std::memcpy(s.bits, s.pixels.data(), s.pixels.size());
  SIZE size{s.width, s.height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  if (UpdateLayeredWindow(s.window, nullptr, nullptr, &size, s.memory_dc, &source, 0, &blend, ULW_ALPHA)) {
    s.alpha = alpha;
    if (!BALL_FIRST_FRAME_LOGGED.exchange(true))
      vel::logf("[ball] 首帧已贴上分层窗口 {}x{}（常量透明度 {}）", s.width, s.height, alpha);
  } else {
    vel::logf("[ball] UpdateLayeredWindow 失败 lastError={}", static_cast<unsigned long>(GetLastError()));
  }
}

LRESULT CALLBACK ball_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_BALL_SHOW: {
      // A ball left outside every monitor (a display was removed) comes home; one that touches
      // a monitor keeps its place.
      if (!MonitorFromWindow(hwnd, MONITOR_DEFAULTTONULL)) {
        const BallPoint home = home_position();
        SetWindowPos(hwnd, nullptr, home.x, home.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetTimer(hwnd, BALL_HOVER_TIMER, kHoverPeriodMs, nullptr);
      return 0;
    }
    case WM_BALL_HIDE:
      KillTimer(hwnd, BALL_HOVER_TIMER);
      ShowWindow(hwnd, SW_HIDE);
      return 0;
    case WM_TIMER: {
      if (wp != BALL_HOVER_TIMER) return 0;
      POINT cursor{};
      const bool over = GetCursorPos(&cursor) && WindowFromPoint(cursor) == hwnd;
      bool began = false;
      {
        std::lock_guard guard(BALL_SURFACE_LOCK);
        if (!BALL_SURFACE) return 0;
        const BallHover h = ball_hover_tick(BALL_SURFACE->gesture, over);
        if (h.alpha) present_ball_bitmap(*BALL_SURFACE, *h.alpha);
        began = h.began;
      }
      if (began && g_routines.ensure_main_window) g_routines.ensure_main_window();
      return 0;
    }
    case WM_LBUTTONDOWN: {
      bool pressed = false;
      {
        std::lock_guard guard(BALL_SURFACE_LOCK);
        if (BALL_SURFACE) {
          POINT cursor{};
          GetCursorPos(&cursor);
          RECT r{};
          GetWindowRect(hwnd, &r);
          const uint8_t alpha = ball_press(BALL_SURFACE->gesture, {cursor.x, cursor.y}, {r.left, r.top});
          present_ball_bitmap(*BALL_SURFACE, alpha);
          pressed = true;
        }
      }
      if (pressed) SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      std::optional<BallPoint> to;
      {
        std::lock_guard guard(BALL_SURFACE_LOCK);
        if (BALL_SURFACE) {
          POINT cursor{};
          GetCursorPos(&cursor);
          to = ball_move(BALL_SURFACE->gesture, {cursor.x, cursor.y});
        }
      }
      if (to) SetWindowPos(hwnd, nullptr, to->x, to->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_LBUTTONUP: {
      bool click = false;
      {
        std::lock_guard guard(BALL_SURFACE_LOCK);
        if (BALL_SURFACE) {
          const BallRelease r = ball_release(BALL_SURFACE->gesture);
          present_ball_bitmap(*BALL_SURFACE, r.alpha);
          click = r.click;
        }
      }
      ReleaseCapture();
      if (click) {
        shell::App* app = shell::APP_HANDLE.load();
        if (app && g_routines.open_main_ui) g_routines.open_main_ui(*app);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

struct BallWindow {
  HWND window;
  int width, height;
};

std::optional<BallWindow> create_ball_window() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ball_wnd_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
  wc.lpszClassName = kBallWindowClass;
  RegisterClassW(&wc);
  const BallPoint home = home_position();
  HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                              kBallWindowClass, vel::wide(config::kShortName).c_str(), WS_POPUP, home.x, home.y, kBallWidth,
                              kBallHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return std::nullopt;
  return BallWindow{hwnd, kBallWidth, kBallHeight};
}

std::optional<BallSurface> create_ball_bitmap(HWND window, int width, int height) {
  std::string error;
  auto picture = vel::decode_png(ball_picture_png(), error);
  if (!picture || picture->width != width || picture->height != height) return std::nullopt;

  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!memory) return std::nullopt;

  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    if (dib) DeleteObject(dib);
    DeleteDC(memory);
    return std::nullopt;
  }
  BallSurface s;
  s.previous = SelectObject(memory, dib);
  s.pixels = vel::premultiplied_bgra(*picture);
  s.window = window;
  s.memory_dc = memory;
  s.dib = dib;
  s.bits = bits;
  s.width = width;
  s.height = height;
  return s;
}

void native_ball_thread() {
  const auto created = create_ball_window();
  if (!created) {
    vel::log_line("[ball] 原生悬浮球创建失败（CreateWindowExW 返回空）");
    return;
  }
  if (auto surface = create_ball_bitmap(created->window, created->width, created->height)) {
    present_ball_bitmap(*surface, kAlphaRest);
    std::lock_guard guard(BALL_SURFACE_LOCK);
    BALL_SURFACE = std::move(*surface);
  } else {
    vel::log_line("[ball] 悬浮球位图初始化失败（球会是空白的）");
  }
  BALL_HWND.store(created->window);
  vel::logf("[ball] 原生悬浮球就绪 hwnd={} {}x{}（零 WebView2）",
            reinterpret_cast<intptr_t>(created->window), created->width, created->height);

  // A show posted while the window did not exist yet was dropped by its sender: when the main UI
  // is already collapsed, show the ball now. BALL_HWND is stored before BallState is read, and
  // senders set BallState before they read BALL_HWND, so one of the two always shows it.
  if (shell::App* app = shell::APP_HANDLE.load()) {
    auto* collapsed = shell::states(*app).get<docking::BallState>();
    if (collapsed && collapsed->value.load()) PostMessageW(created->window, WM_BALL_SHOW, 0, 0);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  vel::log_line("[ball] 消息循环结束");
}

}  // namespace

std::atomic<HWND> BALL_HWND{nullptr};

void start_native_ball(const BallRoutines& routines) {
  if (BALL_THREAD_STARTED.exchange(true)) return;
  g_routines = routines;
  vel::start_detached("floating ball", native_ball_thread);
}

void post_ball_show() {
  HWND ball = BALL_HWND.load();
  if (!ball) {
    vel::log_line("[ball] show 被调用，但球窗口还没建好");
    return;
  }
  PostMessageW(ball, WM_BALL_SHOW, 0, 0);
}

void post_ball_hide() {
  if (HWND ball = BALL_HWND.load()) PostMessageW(ball, WM_BALL_HIDE, 0, 0);
}

BallLook ball_look() {
  std::lock_guard guard(BALL_SURFACE_LOCK);
  BallLook look;
  if (!BALL_SURFACE) return look;
  look.has_surface = true;
  look.alpha = BALL_SURFACE->alpha;
  const auto* bits = static_cast<const uint8_t*>(BALL_SURFACE->bits);
  look.bgra.assign(bits, bits + BALL_SURFACE->pixels.size());
  return look;
}

}  // namespace ball
