// Plain records the shell's callers exchange with it: web-window build options, monitors, geometry.
#pragma once
#include <string>

namespace shell {

struct WebWindowOptions {
  std::string label;          // unique per window: "float", "login"
  std::string page;           // embedded page the window opens, "float.html"
  std::string title;
  double inner_width = 800;   // logical pixels
  double inner_height = 600;
  double min_inner_width = 0;
  double min_inner_height = 0;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool center = false;
  bool drag_drop = false;     // the web view's own file drag-and-drop handling
  std::string browser_args;   // additional arguments for the browser engine
};

struct Point { int x = 0; int y = 0; };
struct Size { int width = 0; int height = 0; };
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct MonitorInfo {
  Rect bounds;        // physical pixels
  Rect work_area;     // physical pixels
  double scale = 1.0; // device pixels per logical pixel
  bool primary = false;
};

struct PackageInfo {
  std::string name;
  std::string version;
};

}  // namespace shell
