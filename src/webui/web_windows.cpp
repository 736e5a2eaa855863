// The build settings of windows "float" and "login".
#include "webui/web_windows.h"
#include "config/identity.h"

namespace webui {

shell::WebWindowOptions float_window_options() {
  shell::WebWindowOptions o;
  // show_float_after_login looks the window up under this same label to choose between showing it
  // and building it.
  o.label = std::string(config::kFloatLabel);
  o.page = "float.html";
  o.title = std::string(config::kFloatTitle);
  o.inner_width = 380;
  o.inner_height = 680;
  o.min_inner_width = 320;
  o.min_inner_height = 460;
  o.resizable = true;
  o.visible = false;
  o.decorations = false;
  o.transparent = true;
  o.always_on_top = false;
  o.skip_taskbar = true;
  o.drag_drop = false;
  o.browser_args = std::string(WEBVIEW_BROWSER_ARGS);
  return o;
}

shell::WebWindowOptions login_window_options() {
  shell::WebWindowOptions o;
  o.label = std::string(config::kLoginLabel);
  o.page = "login.html";
  // The log-in code finds the native window through config::kLoginTitleMark, so a changed title
  // must still match that mark.
  o.title = std::string(config::kLoginTitle);
  o.inner_width = 360;
  o.inner_height = 480;
  o.center = true;
  o.resizable = false;
  // Stays hidden after the build; rebuild_login_window waits for the native window, forces it to
  // the foreground and then shows it.
  o.visible = false;
  o.decorations = false;
  o.always_on_top = true;
  o.browser_args = std::string(WEBVIEW_BROWSER_ARGS);
  return o;
}

}  // namespace webui
