// The shell application's inner record, shared by the shell's own Win32 files only.
#pragma once
#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/app.h"
#include "shell/page_host.h"

namespace shell {

struct WindowRecord {
  HWND hwnd = nullptr;
  WebWindowOptions options;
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
  // Serves the pages and carries their calls and events.
  PageHost pages;
};

// Hands a web window's page address to whatever renders pages on this machine.
void open_page(const WebWindowOptions& window, const std::string& url);

// Called by the window procedure when a web window is gone (WM_NCDESTROY).
void on_web_window_gone(App& app, HWND hwnd);

}  // namespace shell
