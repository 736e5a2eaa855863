// Routines that set-up calls at their place and that other subsystems provide.
#pragma once
#include <optional>
#include <string>

namespace shell { struct App; }

namespace app {

struct SingleInstance {
  bool already_running = false;
  void* running_window = nullptr;  // a window of the running instance, when one was found
};

SingleInstance acquire_single_instance();
void signal_running_instance();
void start_native_ball();
void start_activation_listener();
void start_memory_reclaim();
// Turns the saved token text into the session token (a sealed token is unsealed).
std::string recover_saved_token(const std::string& text);
void ensure_main_window();
void start_startup_verify(shell::App& app);
// Shows the log-in window, rebuilding it when it does not exist.
void show_login_window(shell::App& app);
// Builds the tray icon and its menu; an error text is fatal.
std::optional<std::string> build_tray(shell::App& app);
// Defined with the window services in chatwin/foreground_win.cpp.
void broadcast_taskbar_created();
void start_snap_threads(shell::App& app);

}  // namespace app
