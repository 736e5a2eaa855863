// The panel's two destructive actions, clearing every script and logging out: what each one
// changes in the panel's library and session members (pure), and the order in which it asks,
// changes, saves and hands over, through routines the panel and the program fill.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/account.h"
#include "library/panel_model.h"

namespace shell { struct App; }

namespace library {

// The members of the panel's state the two actions change, as the panel holds them.
struct LibraryResetTarget {
  PanelModel& model;
  bool& logged_in;
  std::optional<AccountInfo>& account;
  std::vector<SubAccount>& sub_accounts;
  bool& manage_open;
  uint64_t& last_pull;  // the newest pull whose library was applied (the inbox's floor)
};

// Every script goes, whatever the filter shows; categories, groups and filters stay.
void clear_scripts(PanelModel& model);
// Scripts, categories, account and members go, the panel believes no session exists and the
// management page closes; groups, filters and search stay.
void forget_library(LibraryResetTarget& target);

// "确定清空全部 N 条话术？…" and the log-out's question.
std::string clear_question(size_t count);
inline constexpr std::string_view kLogoutQuestion =
    "确定要退出当前账号吗？\n\n本地话术会清空，重新登录后会从云端重新拉取。";
inline constexpr std::string_view kNoScripts = "还没有话术";
inline constexpr std::string_view kClearing = "正在清空…";

// What the clear reaches; an empty member is skipped (an empty `confirm` answers No).
struct ClearRoutines {
  std::function<bool(const std::string& question)> confirm;  // Yes/No box
  std::function<void(const std::string& text)> toast;
  std::function<void()> save;              // writes the data document from the panel's model
  std::function<void()> repaint;           // the panel window, when it exists
  std::function<void()> delete_on_server;  // starts deleting every script on the server
};
// Asks (none without scripts: a toast says so), then empties the list, saves, repaints, says it
// is clearing and starts the server's deletion; the result arrives through the inbox. A pull
// begun before the list was emptied is dropped when it arrives.
void clear_all_scripts(LibraryResetTarget& target, const ClearRoutines& routines);

// What the log-out reaches; an empty member is skipped (an empty `confirm` answers No).
struct LogoutRoutines {
  std::function<bool(const std::string& question)> confirm;
  shell::App* app = nullptr;  // nothing past the question without it
  // Forgets the token and the user, deletes the session file, the data file and its siblings.
  std::function<void(shell::App&)> end_session;
  std::function<void()> hide_inline_edits;  // commits the typed text, hides both edits
  std::function<void()> hide_panel;         // hides the window, the panel is no longer visible
  std::function<void(shell::App&)> enter_logged_out_ui;
};
// Asks, then moves the session number first, so that no result of a worker begun before can
// write a library back, ends the session, empties the panel, hides it and shows the log-in.
void logout_from_panel(LibraryResetTarget& target, const LogoutRoutines& routines);

// The session's end as the log-out does it: under the session's change lock the token, then
// the user, become none and the session file is deleted; then the data file with its backup
// and temporary siblings and the panel's own temporary file. Failures are ignored.
void end_panel_session(shell::App& app);

}  // namespace library
