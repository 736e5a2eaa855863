// The panel window on its own UI thread: the window's handles beside the state (the window, the
// two inline edits, the fonts, the back buffer), the thread body with the window class, the
// creation and the message loop, the window procedure, and the DPI reading tests can replace.
#pragma once
#include <windows.h>

#include <atomic>

#include "common/handle_win.h"
#include "panel/panel_canvas_win.h"

namespace panel {

// The paint pass's off-screen buffer: a memory context with its bitmap selected, and the
// object the context held before, put back when the buffer goes.
class BackBuffer {
 public:
  BackBuffer() = default;
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  ~BackBuffer() { release(); }
  // A buffer of max(width, 1) x max(height, 1) pixels compatible with `like`.
  void rebuild(HDC like, int32_t width, int32_t height);
  void release();
  HDC dc() const { return dc_.get(); }
  // How many times the buffer was made.
  uint32_t builds() const { return builds_; }

 private:
  vel::UniqueDc dc_;
  vel::UniqueGdi<HBITMAP> bitmap_;
  HGDIOBJ old_bitmap_ = nullptr;
  uint32_t builds_ = 0;
};

// What the window owns besides the state; built with it at window creation. The window and the
// edits (its children) live until the process ends, so they are plain handles. UI thread only.
struct PanelWindowParts {
  HWND hwnd = nullptr;
  HWND edit_single = nullptr;  // control 401
  HWND edit_multi = nullptr;   // control 402
  PanelFonts fonts;
  BackBuffer back;
};
// Null before the window is created.
PanelWindowParts* panel_window_parts();

// Where the window's DPI is read; tests point it elsewhere (the system's is fixed per process).
// 0 means the reading failed.
extern std::atomic<UINT (*)(HWND)> PANEL_WINDOW_DPI;

// The UI thread's body: creates the window and pumps its messages until the loop ends.
void native_panel_thread();
void run_panel_window();
LRESULT CALLBACK panel_wnd_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// The common repaint: the whole client area of the panel, without erasing.
void repaint_panel();
// The same, painted at once: after a handler that may have changed the rows, so that the next
// press is tested against the regions of what it shows and not of what it showed.
void repaint_panel_now();

}  // namespace panel
