// The notification-area toolkit: tray icons with a picture, a tooltip and click events, their
// menus, and one application-wide handler of menu choices.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/picture.h"

namespace shell {

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::Click;
  MouseButton button = MouseButton::Left;  // Click and DoubleClick
  ButtonState state = ButtonState::Up;     // Click
};

struct TrayIconOptions {
  vel::Picture picture;
  std::string tooltip;
  bool menu_on_left_click = true;  // off: the menu opens on the right button only
  std::function<void(const TrayEvent&)> on_event;
};

// One menu row; an empty id makes a separator.
struct MenuEntry {
  std::string id;
  std::string text;
};

struct TrayIcon;  // lives until the process ends

// The tray's hidden window class and the message the notification area posts to it
// (wParam: the icon's number, lParam: the mouse message).
inline constexpr wchar_t kTrayWindowClass[] = L"VelmarinthTrayWindow";
inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 60;  // WM_APP + 60

TrayIcon* find_tray_icon(std::string_view id);
// Shows a new icon with a generated identifier. Its events arrive on the calling thread, which
// must run a message loop. nullptr with `error` filled when it cannot be made.
TrayIcon* build_tray_icon(TrayIconOptions options, std::string& error);
const std::string& tray_icon_id(const TrayIcon& icon);

struct TrayMenu {
  void* handle = nullptr;  // the popup menu, owned by the icon once attached
};
// nullopt with `error` filled when an item or the menu cannot be made.
std::optional<TrayMenu> build_tray_menu(std::span<const MenuEntry> entries, std::string& error);
// The menu then opens on the icon's right click (and left, when the icon asks for it).
bool attach_tray_menu(TrayIcon& icon, TrayMenu menu);
// Receives the id of every chosen menu item of any tray menu, on the icon's thread.
void set_tray_menu_handler(std::function<void(std::string_view id)> handler);

// Programs that keep notification-area icons add them again on the "TaskbarCreated" message;
// broadcast without waiting.
void broadcast_taskbar_created();

// Takes every icon out of the notification area, on the way out of the program: an icon left
// there outlives the process until the pointer passes over it. Any thread; a second call does
// nothing, and a new taskbar gets none of them back.
void remove_tray_icons();

}  // namespace shell
