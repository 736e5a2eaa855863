// The shell application's inner record, shared by the shell's own Win32 files only.
#pragma once
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/app.h"
#include "shell/page_host.h"
#include "shell/web_window.h"

namespace shell {

struct WindowRecord {
  HWND hwnd = nullptr;
  WebWindowOptions options;
  WebWindowHooks hooks;
  bool page_pending = false;  // the page has not been opened yet: it opens at the first show
};

// A task posted to the loop by another thread, which waits on `done`.
struct LoopTask {
  std::function<void()> fn;
  std::promise<void> done;  // carries the task's exception back to the poster
  bool page_call = false;   // a page's call: it waits while a body runs
};

struct App {
  ManagedStates states;
  CommandHandler on_command;
  SetupHook on_setup;
  RunEventHandler on_run_event;
  Context context;
  DWORD loop_thread = 0;
  HWND loop_window = nullptr;  // message-only window that receives posted tasks
  std::atomic<bool> loop_running{false};
  std::atomic<bool> loop_ended{false};
  // Touched only on the loop thread.
  std::map<std::string, WindowRecord, std::less<>> windows;
  // Each window's handle as `windows` holds it, for threads that look a window up many times a
  // second without waiting for the loop; written only on the loop thread, under the lock.
  std::mutex handles_lock;
  std::map<std::string, HWND, std::less<>> handles;
  std::function<void()> on_activation_lost;          // see set_activation_lost_listener
  int bodies = 0;                                    // bodies running (see BodyScope)
  std::deque<std::unique_ptr<LoopTask>> held_calls;  // page calls that came while one ran
  // Serves the pages and carries their calls and events.
  PageHost pages;
};

// Hands a web window's page address to whatever renders pages on this machine.
void open_page(const WebWindowOptions& window, const std::string& url);

// Called by the window procedure when a web window is gone (WM_NCDESTROY).
void on_web_window_gone(App& app, HWND hwnd);

}  // namespace shell
