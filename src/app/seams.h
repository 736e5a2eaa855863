// Routines that set-up calls at their place and that other subsystems provide.
#pragma once
#include <optional>
#include <string>

namespace shell { struct App; }

namespace app {

// Turns the saved token text into the session token (a sealed token is unsealed).
std::string recover_saved_token(const std::string& text);
void ensure_main_window();
void start_startup_verify(shell::App& app);
// Shows the log-in window, rebuilding it when it does not exist.
void show_login_window(shell::App& app);
// Defined with the window services in chatwin/foreground_win.cpp.
void broadcast_taskbar_created();
void start_snap_threads(shell::App& app);

// The main UI's lifecycle; each returns at once and may be called from any thread.
// The user asks for the main UI: the log-in window when logged out, else the panel with focus.
void open_main_ui(shell::App& app);
// Puts the ball and the main UI away and shows the log-in window.
void enter_logged_out_ui(shell::App& app);
// Thread bodies of the log-in window's lifecycle, each started on a detached thread of its own:
// after a log-in, after a forced re-login and after a log-out.
void on_login_success(shell::App& app);
void relogin_switch_later(shell::App& app);
void logout_switch_later(shell::App& app);
// Forgets that docking collapsed the panel into the ball.
void clear_collapsed_by_snap();
// Shows the main UI, with or without the keyboard focus.
void show_main_ui(shell::App& app, bool focus);
// Forgets that the docking loop saw the chat window go away.
void clear_chat_hidden_noted();

}  // namespace app
