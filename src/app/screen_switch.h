// The screen switch between the log-in window and the main UI of either mode, callable from any
// thread; each routine returns at once and does its waiting on a thread of its own.
#pragma once

namespace shell { struct App; }

namespace app {

// Starts building the hidden main UI unless it exists or a build is under way (web mode).
void ensure_main_window();
// Shows the main UI of the chosen mode; in front only when `focus`.
void show_main_ui(shell::App& app, bool focus);
// What the user's "show" means: the log-in window when logged out, else the main UI in front.
void open_main_ui(shell::App& app);
// Destroys the panel's web view 300 s from now if it is then still collapsed and hidden (web mode).
void schedule_main_window_unload(shell::App& app);
// Puts the ball and the main UI away and shows the log-in window.
void enter_logged_out_ui(shell::App& app);
// Shows the log-in window, rebuilding it when it does not exist.
void show_login_window(shell::App& app);
// Forgets that the docking loop saw the chat window go away (the tray's show item).
void clear_chat_hidden_noted();

// Thread bodies of the hand-overs, each started on a detached thread of its own: after a log-in,
// after a forced re-login and after a log-out.
void on_login_success(shell::App& app);
void relogin_switch_later(shell::App& app);
void logout_switch_later(shell::App& app);

}  // namespace app
