// Web windows of the shell: real top-level Win32 windows addressed by label from any thread.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/window_options.h"

namespace shell {

// The one class name all web windows share.
inline constexpr wchar_t kWebWindowClass[] = L"VelmarinthShellWindow";

// What the owner of a window is told about it, on the loop thread; an empty member keeps the
// shell's own way.
struct WebWindowHooks {
  // The user asked to close the window (Alt+F4, the system menu's Close). Without a hook the
  // window is destroyed; with one, the hook alone decides what happens.
  std::function<void(App&)> on_close_request;
  // The window is gone, whichever way it was destroyed.
  std::function<void(App&)> on_destroyed;
};

// Builds a window; an error text when a window of that label exists or creation failed.
std::optional<std::string> build_window(App& app, const WebWindowOptions& options, WebWindowHooks hooks = {});
bool window_exists(App& app, std::string_view label);

// What a window operation did: nothing to say when it was carried out, else the shell's error
// text (no window of that label, the loop has ended, or what the system refused).
struct WindowResult {
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

// A window's page is opened (given its secret and handed to whatever renders pages) when the
// window is first shown, however that happens, or when its owner asks for it ahead of the show:
// a window built hidden, as the panel's pre-warm builds it, opens none. Opening it here when it
// was opened already does nothing.
WindowResult open_window_page(App& app, std::string_view label);
WindowResult show_window(App& app, std::string_view label);  // without activating it
WindowResult hide_window(App& app, std::string_view label);
WindowResult destroy_window(App& app, std::string_view label);
WindowResult unminimize_window(App& app, std::string_view label);
WindowResult focus_window(App& app, std::string_view label);
WindowResult set_window_always_on_top(App& app, std::string_view label, bool on);
WindowResult set_window_position(App& app, std::string_view label, Point physical);

std::optional<bool> window_visible(App& app, std::string_view label);
std::optional<Point> window_outer_position(App& app, std::string_view label);
std::optional<Size> window_outer_size(App& app, std::string_view label);
// The window's HWND as an opaque pointer; nullptr when there is none.
void* window_native_handle(App& app, std::string_view label);
// The same, read on the calling thread without waiting for the loop: what the loop last
// recorded at a build or at the window's end, for a thread that looks the window up many times
// a second (docking). The window may be gone by the time the caller uses the handle, which the
// system then refuses; nullptr once the loop has ended.
void* window_handle_now(App& app, std::string_view label);
std::optional<WebWindowOptions> window_options(App& app, std::string_view label);

// Called on the loop thread whenever the activation leaves the loop's web windows for a window
// of another thread (another program's, mostly): for code that waits while the user works in
// one of them. One listener; a later call replaces it, an empty one removes it.
void set_activation_lost_listener(App& app, std::function<void()> listener);

}  // namespace shell
