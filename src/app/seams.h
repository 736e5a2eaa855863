// Routines that set-up calls at their place and that other subsystems provide.
#pragma once
#include <optional>
#include <string>

namespace shell { struct App; }

namespace app {

// Turns the saved token text into the session token (a sealed token is unsealed).
std::string recover_saved_token(const std::string& text);
void start_startup_verify(shell::App& app);
// Defined with the window services in chatwin/foreground_win.cpp.
void broadcast_taskbar_created();

// The main UI's routines (chatwin/panel_window_win.cpp, login_window_win.cpp), callable from
// any thread; each returns at once and does its waiting on a thread of its own.
// Starts building the hidden panel window unless it exists or a build is under way.
void ensure_main_window();
// Shows the main UI of either mode; in front only when `focus`.
void show_main_ui(shell::App& app, bool focus);
// What the user's "show" means: the log-in window when logged out, else the panel in front.
void open_main_ui(shell::App& app);
// Destroys the panel's web view 300 s from now if it is then still collapsed and hidden.
void schedule_main_window_unload(shell::App& app);
// Puts the ball and the main UI away and shows the log-in window.
void enter_logged_out_ui(shell::App& app);
// Shows the log-in window, rebuilding it when it does not exist.
void show_login_window(shell::App& app);
// Forgets that docking collapsed the panel into the ball (log-out).
void clear_collapsed_by_snap();
// Forgets that the docking loop saw the chat window go away (the tray's show item).
void clear_chat_hidden_noted();
// Starts the docking loop and its window-event hook (chatwin/docking_win.cpp).
void start_snap_threads(shell::App& app);

// Thread bodies of the log-in window's lifecycle, each started on a detached thread of its own:
// after a log-in, after a forced re-login and after a log-out.
void on_login_success(shell::App& app);
void relogin_switch_later(shell::App& app);
void logout_switch_later(shell::App& app);

}  // namespace app
