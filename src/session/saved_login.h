// The remembered log-in's password: the file it lives in, what ties a sealed password to its
// entry, who may reach it, and the page commands cred_save, cred_load and cred_clear.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/commands.h"

namespace shell { struct App; }

namespace session {

// The one file in the application-data folder, and the sibling a write goes through.
inline constexpr std::string_view kSavedLoginFile = "saved-login.bin";
inline constexpr std::string_view kSavedLoginTemp = "saved-login.bin.tmp";

// The refusal of a call from any window but "login", given before its arguments are read.
inline constexpr std::string_view kLoginOnlyText = "该命令仅限登录窗口使用";

// The entry a password is remembered for; the sealed bytes open only for the same three texts.
struct SavedLoginEntry {
  std::string phone;
  std::string code;
  std::string role;
};

// The extra secret the sealing is bound to: the entry as a JSON array of its three texts, so
// that no two different entries give the same bytes ("1|23" and "12|3" stay apart).
std::string login_entropy(const SavedLoginEntry& entry);

// Whether a call from `window` may reach the store.
bool may_use_saved_login(std::string_view window);

// Seals `password` for this Windows user and the entry and replaces the file whole; nullopt or
// the error text.
std::optional<std::string> save_login_password(shell::App& app, const SavedLoginEntry& entry,
                                               std::string_view password);
// The password sealed for the entry; none when the file is missing, unreadable, sealed for
// another entry or another user, or does not hold UTF-8 text.
std::optional<std::string> load_login_password(shell::App& app, const SavedLoginEntry& entry);
// Removes the file and its temporary sibling; a missing file is no failure.
void clear_login_password(shell::App& app);

std::span<const shell::CommandRow> saved_login_command_rows();

}  // namespace session
