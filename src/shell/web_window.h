// Web windows of the shell: real top-level Win32 windows addressed by label from any thread.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/window_options.h"

namespace shell {

// The one class name all web windows share.
inline constexpr wchar_t kWebWindowClass[] = L"VelmarinthShellWindow";

// Builds a window; an error text when a window of that label exists or creation failed.
std::optional<std::string> build_window(App& app, const WebWindowOptions& options);
bool window_exists(App& app, std::string_view label);

// Operations: false when no window has that label.
bool show_window(App& app, std::string_view label);  // without activating it
bool hide_window(App& app, std::string_view label);
bool destroy_window(App& app, std::string_view label);
bool unminimize_window(App& app, std::string_view label);
bool focus_window(App& app, std::string_view label);
bool set_window_always_on_top(App& app, std::string_view label, bool on);
bool set_window_position(App& app, std::string_view label, Point physical);

std::optional<bool> window_visible(App& app, std::string_view label);
std::optional<Point> window_outer_position(App& app, std::string_view label);
std::optional<Size> window_outer_size(App& app, std::string_view label);
// The window's HWND as an opaque pointer; nullptr when there is none.
void* window_native_handle(App& app, std::string_view label);
std::optional<WebWindowOptions> window_options(App& app, std::string_view label);

}  // namespace shell
