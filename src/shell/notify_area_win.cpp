// The notification-area toolkit on Win32: one hidden window on the thread that builds the icons
// receives their callback messages, menu choices and the taskbar's re-creation.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>
#include <mutex>
#include <vector>

#include "shell/app.h"
#include "shell/notify_area.h"
#include "common/handle_win.h"
#include "common/text_win.h"

namespace shell {

// Keeps tray icons and their menus behind one hidden window, created with the first icon. Mouse
// messages reach tray_window_proc, which finds the icon by its number, passes the decoded event to
// the icon's callback and may then open its menu. A chosen item comes back to the same procedure
// as a command number, which g_commands turns into an id for the shared handler. The icon list,
// command list and handler are guarded by g_lock, which is released before callbacks run. Icons
// are marked as not shown rather than erased, so pointers to them stay valid.
struct TrayIcon {
  std::string id;
  UINT number = 0;
  vel::UniqueIcon picture;
  std::wstring tooltip;
  bool menu_on_left_click = true;
  std::function<void(const TrayEvent&)> on_event;
  vel::UniqueMenu menu;
  bool shown = true;  // in the notification area; false once removed on the way out
};

namespace {

// Command numbers below this are ignored by the window procedure.
constexpr UINT kFirstCommand = 1000;

// Touched on the icons' thread; the lock keeps look-ups from elsewhere safe.
std::mutex g_lock;
// Held by unique_ptr so that an icon's address does not change when the vector grows; callers keep
// raw pointers.
std::vector<std::unique_ptr<TrayIcon>> g_icons;
// Entries are appended and not removed, so a number given to a menu item keeps its meaning.
std::vector<std::string> g_commands;  // item id by command number - kFirstCommand
std::function<void(std::string_view)> g_menu_handler;
HWND g_window = nullptr;
// Zero until registered. It is tested before the comparison because WM_NULL, which open_menu
// posts, is also 0.
UINT g_taskbar_created = 0;

TrayIcon* icon_by_number(UINT number) {
  std::lock_guard guard(g_lock);
  for (auto& icon : g_icons)
    if (icon->number == number) return icon.get();
  return nullptr;
}

// Messages without a mapping give none, and the window procedure drops them.
std::optional<TrayEvent> decode(UINT mouse_message) {
  using K = TrayEventKind;
  using B = MouseButton;
  using S = ButtonState;
  switch (mouse_message) {
    case WM_LBUTTONDOWN: return TrayEvent{K::Click, B::Left, S::Down};
    case WM_LBUTTONUP: return TrayEvent{K::Click, B::Left, S::Up};
    case WM_LBUTTONDBLCLK: return TrayEvent{K::DoubleClick, B::Left, S::Up};
    case WM_RBUTTONDOWN: return TrayEvent{K::Click, B::Right, S::Down};
    case WM_RBUTTONUP: return TrayEvent{K::Click, B::Right, S::Up};
    case WM_RBUTTONDBLCLK: return TrayEvent{K::DoubleClick, B::Right, S::Up};
    case WM_MBUTTONDOWN: return TrayEvent{K::Click, B::Middle, S::Down};
    case WM_MBUTTONUP: return TrayEvent{K::Click, B::Middle, S::Up};
    case WM_MBUTTONDBLCLK: return TrayEvent{K::DoubleClick, B::Middle, S::Up};
    case WM_MOUSEMOVE: return TrayEvent{K::Move};
    case NIN_POPUPOPEN: return TrayEvent{K::Enter};
    case NIN_POPUPCLOSE: return TrayEvent{K::Leave};
    default: return std::nullopt;
  }
}

// The shell identifies an icon by window and number together, so later changes must use the same
// pair. The tooltip is cut to fit; wcsncpy may not terminate it, but the zeroed structure does.
NOTIFYICONDATAW icon_data(const TrayIcon& icon) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof(nid);
  nid.hWnd = g_window;
  nid.uID = icon.number;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kTrayCallbackMessage;
  nid.hIcon = icon.picture.get();
  wcsncpy(nid.szTip, icon.tooltip.c_str(), std::size(nid.szTip) - 1);
  return nid;
}

void open_menu(TrayIcon& icon) {
  if (!icon.menu) return;
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(g_window);
  POINT at{};
  GetCursorPos(&at);
  // Blocks in the menu's own message loop until it closes. Without TPM_RETURNCMD the choice
  // arrives as WM_COMMAND at g_window.
  TrackPopupMenu(icon.menu.get(), TPM_RIGHTBUTTON, at.x, at.y, 0, g_window, nullptr);
  // The customary empty message after a tray menu; without it the next menu may close as soon as
  // it opens.
  PostMessageW(g_window, WM_NULL, 0, 0);
}

LRESULT CALLBACK tray_window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kTrayCallbackMessage) {
    TrayIcon* icon = icon_by_number(static_cast<UINT>(wp));
    const auto event = decode(LOWORD(lp));
    if (!icon || !event) return 0;
    // The event's handling, the menu's own modal loop included, is one body of the loop.
    BodyScope body;
    if (icon->on_event) icon->on_event(*event);
    // The menu opens on release: a right press reaches just on_event, and the right release
    // reaches on_event and then opens the menu.
    const bool menu_click = event->kind == TrayEventKind::Click && event->state == ButtonState::Up &&
                            (event->button == MouseButton::Right ||
                             (event->button == MouseButton::Left && icon->menu_on_left_click));
    if (menu_click) open_menu(*icon);
    return 0;
  }
  // A zero high word marks a menu choice; an accelerator would carry 1.
  if (msg == WM_COMMAND && HIWORD(wp) == 0) {
    std::string id;
    std::function<void(std::string_view)> handler;
    {
      // Id and handler are copied under the lock and used after it. A handler that called
      // set_tray_menu_handler or build_tray_menu with the lock held would deadlock, since the
      // mutex is not recursive.
      std::lock_guard guard(g_lock);
      const UINT n = LOWORD(wp);
      // The lower bound is tested first because the unsigned subtraction would wrap. Command 1002
      // gives index 2.
      if (n < kFirstCommand || n - kFirstCommand >= g_commands.size()) return 0;
      id = g_commands[n - kFirstCommand];
      handler = g_menu_handler;
    }
    BodyScope body;
    if (handler) handler(id);
    return 0;
  }
  if (g_taskbar_created && msg == g_taskbar_created) {
    // A new taskbar knows no icons: show ours again (a taskbar that still has one refuses the
    // add, and the icon is refreshed instead).
    std::vector<TrayIcon*> icons;
    {
      std::lock_guard guard(g_lock);
      for (auto& icon : g_icons)
        if (icon->shown) icons.push_back(icon.get());
    }
    for (TrayIcon* icon : icons) {
      NOTIFYICONDATAW nid = icon_data(*icon);
      if (!Shell_NotifyIconW(NIM_ADD, &nid)) Shell_NotifyIconW(NIM_MODIFY, &nid);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Must succeed before icon_data is used, which puts g_window into the shell's structure. The
// thread that first gets here owns the window and receives its messages. A class that is already
// registered is accepted.
bool ensure_window(std::string& error) {
  if (g_window) return true;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.lpfnWndProc = tray_window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kTrayWindowClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = vel::win_error_text(GetLastError());
    return false;
  }
  // A hidden top-level window rather than a message-only one: it takes the foreground for the
  // menu and hears the taskbar's broadcast.
  g_window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!g_window) {
    error = vel::win_error_text(GetLastError());
    return false;
  }
  // The same string yields the same number in every program of the session, so this matches the
  // taskbar's broadcast and broadcast_taskbar_created.
  g_taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  return true;
}

// The caller owns the returned icon. CreateIconIndirect copies both bitmaps, so they can be
// released on return.
HICON make_icon(const vel::Picture& picture, std::string& error) {
  const int w = picture.width, h = picture.height;
  // The copy loop is bounded by the byte count, so it has to match the bitmap exactly: 16 × 16
  // needs 1024 bytes.
  if (w <= 0 || h <= 0 || picture.rgba.size() != static_cast<size_t>(w) * h * 4) {
    error = "bad picture";
    return nullptr;
  }
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, with its top row first in memory.
  bmi.bmiHeader.biHeight = -h;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  vel::UniqueGdi<HBITMAP> color(CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color || !bits) {
    error = vel::win_error_text(GetLastError());
    return nullptr;
  }
  auto* out = static_cast<uint8_t*>(bits);
  // Swaps red and blue, as the bitmap stores BGRA: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {  // icons take straight alpha
    out[i + 0] = picture.rgba[i + 2];
    out[i + 1] = picture.rgba[i + 1];
    out[i + 2] = picture.rgba[i + 0];
    out[i + 3] = picture.rgba[i + 3];
  }
  // One bit per pixel, with rows padded to 16 bits: a width of 20 gives 35 / 16 = 2 words, or 4
  // bytes a row.
  const std::vector<uint8_t> zero_mask(static_cast<size_t>((w + 15) / 16) * 2 * h, 0);
  vel::UniqueGdi<HBITMAP> mask(CreateBitmap(w, h, 1, 1, zero_mask.data()));
  ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  HICON icon = CreateIconIndirect(&info);
  if (!icon) error = vel::win_error_text(GetLastError());
  return icon;
}

}  // namespace

TrayIcon* find_tray_icon(std::string_view id) {
  std::lock_guard guard(g_lock);
  for (auto& icon : g_icons)
    if (icon->id == id) return icon.get();
  return nullptr;
}

// The icon joins g_icons only after the shell has accepted it; an earlier return destroys it
// together with its picture.
TrayIcon* build_tray_icon(TrayIconOptions options, std::string& error) {
  if (!ensure_window(error)) return nullptr;
  auto icon = std::make_unique<TrayIcon>();
  icon->picture.reset(make_icon(options.picture, error));
  if (!icon->picture) return nullptr;
  icon->tooltip = vel::wide(options.tooltip);
  icon->menu_on_left_click = options.menu_on_left_click;
  icon->on_event = std::move(options.on_event);
  {
    std::lock_guard guard(g_lock);
    // Numbers follow the list size, so the first icon is 1 with the id "tray-1".
    icon->number = static_cast<UINT>(g_icons.size() + 1);
    icon->id = "tray-" + std::to_string(icon->number);
  }
  NOTIFYICONDATAW nid = icon_data(*icon);
  if (!Shell_NotifyIconW(NIM_ADD, &nid)) {
    const DWORD code = GetLastError();
    // The shell call can fail without setting an error code, hence the fixed word.
    error = "Shell_NotifyIconW: " + (code ? vel::win_error_text(code) : std::string("refused"));
    return nullptr;
  }
  std::lock_guard guard(g_lock);
  g_icons.push_back(std::move(icon));
  return g_icons.back().get();
}

const std::string& tray_icon_id(const TrayIcon& icon) { return icon.id; }

// On failure the half-built menu is destroyed, while ids already recorded stay in g_commands and
// their numbers are not reused.
std::optional<TrayMenu> build_tray_menu(std::span<const MenuEntry> entries, std::string& error) {
  vel::UniqueMenu menu(CreatePopupMenu());
  if (!menu) {
    error = vel::win_error_text(GetLastError());
    return std::nullopt;
  }
  TrayMenu out;
  std::lock_guard guard(g_lock);
  for (const MenuEntry& entry : entries) {
    BOOL ok;
    if (entry.id.empty()) {
      ok = AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      // Numbering continues across menus: if the first has three items, 1000 to 1002, the next
      // starts at 1003. Separators take no number.
      const UINT command = kFirstCommand + static_cast<UINT>(g_commands.size());
      ok = AppendMenuW(menu.get(), MF_STRING, command, vel::wide(entry.text).c_str());
      // Recorded only after the append succeeded, which keeps list index and command number in
      // step.
      if (ok) g_commands.push_back(entry.id);
    }
    if (!ok) {
      error = "menu item " + entry.id + ": " + vel::win_error_text(GetLastError());
      return std::nullopt;
    }
  }
  // From here the plain handle has no owner until attach_tray_menu gives it to an icon.
  out.handle = menu.release();
  return out;
}

bool attach_tray_menu(TrayIcon& icon, TrayMenu menu) {
  if (!menu.handle) return false;
  icon.menu.reset(static_cast<HMENU>(menu.handle));
  return true;
}

void set_tray_menu_handler(std::function<void(std::string_view id)> handler) {
  std::lock_guard guard(g_lock);
  g_menu_handler = std::move(handler);
}

void remove_tray_icons() {
  std::lock_guard guard(g_lock);
  for (auto& icon : g_icons) {
    if (!icon->shown) continue;
    // Cleared so that the taskbar re-creation branch does not add the icon again, and a second
    // call skips it.
    icon->shown = false;
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = g_window;
    nid.uID = icon->number;
    Shell_NotifyIconW(NIM_DELETE, &nid);
  }
}

void broadcast_taskbar_created() {
  const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  if (message != 0) SendNotifyMessageW(HWND_BROADCAST, message, 0, 0);
}

}  // namespace shell
