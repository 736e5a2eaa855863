// The remembered password on disk: sealed for this Windows user and its entry, written through a
// temporary sibling and one replacing rename, and the three page commands over it.
#include "session/saved_login.h"

#include <windows.h>

#include "common/file.h"
#include "common/log.h"
#include "common/text.h"
#include "session/token_seal.h"
#include "storage/local_files.h"

namespace session {

namespace {

// Keeps one sealed password in one file and lets pages save, load and clear it. Saving seals the
// password with the entry's entropy and replaces the file through the temporary sibling; loading
// must rebuild the same entropy to open it. The page commands check the calling window first, then
// read their arguments, then call the matching store function.
struct StorePaths {
  std::filesystem::path file;
  std::filesystem::path temp;
  std::string error;  // empty when the paths are usable
};

// ASCII names: the narrow path conversion cannot change them.
StorePaths store_paths(shell::App& app) {
  const storage::LocalPath folder = storage::app_data_folder(app);
  if (!folder) return {{}, {}, folder.error};
  return {folder.path / std::string(kSavedLoginFile), folder.path / std::string(kSavedLoginTemp), {}};
}

}  // namespace

std::optional<std::string> save_login_password(shell::App& app, const SavedLoginEntry& entry,
                                               std::string_view password) {
  const StorePaths paths = store_paths(app);
  if (!paths.error.empty()) return paths.error;
  std::string error;
  // The entropy comes from phone, code and role, so a later load with any of the three changed
  // does not open these bytes.
  const auto sealed = seal_bytes(password, login_entropy(entry), error);
  if (!sealed) return "保存密码失败: " + error;
  if (auto failure = storage::replace_file(paths.file, paths.temp, *sealed)) {
    // When the failure came after the temporary file was written, that file is removed here, so
    // that no sealed copy stays beside the real one.
    if (!failure->writing_temp) DeleteFileW(paths.temp.c_str());
    return "保存密码失败: " + failure->system_text;
  }
  return std::nullopt;
}

std::optional<std::string> load_login_password(shell::App& app, const SavedLoginEntry& entry) {
  const StorePaths paths = store_paths(app);
  if (!paths.error.empty()) return std::nullopt;
  const vel::FileRead read = vel::read_whole_file(paths.file);
  // An empty file counts as no saved password and is not passed to the unsealing.
  if (!read.bytes || read.bytes->empty()) return std::nullopt;
  auto password = unseal_bytes(*read.bytes, login_entropy(entry));
  // The password ends up in a JSON reply, and JSON text must be UTF-8.
  if (!password || !vel::is_valid_utf8(*password)) return std::nullopt;
  return password;
}

void clear_login_password(shell::App& app) {
  const StorePaths paths = store_paths(app);
  if (!paths.error.empty()) return;
  DeleteFileW(paths.file.c_str());
  // A save that was cut short can leave a sealed password in the sibling, so clearing the main
  // file alone would not be enough.
  DeleteFileW(paths.temp.c_str());
}

namespace {

// The three members every call but cred_clear names; the reader stops at the first unreadable.
SavedLoginEntry read_entry(shell::ArgReader& args) {
  SavedLoginEntry e;
  e.phone = args.string("phone");
  // Each further read waits for the one before, so args.error() still tells of the first bad
  // member. With a bad "code", "role" is not read and stays empty; callers must test args.ok()
  // before using the entry.
  if (args.ok()) e.code = args.string("code");
  if (args.ok()) e.role = args.string("role");
  return e;
}

shell::PageReply refused() { return shell::PageReply::reject(std::string(kLoginOnlyText)); }

shell::PageReply cred_save(shell::CommandContext& ctx, shell::ArgReader& args) {
  if (!may_use_saved_login(ctx.window)) return refused();
  const SavedLoginEntry entry = read_entry(args);
  // The password is read only after a readable entry, and the single check below then covers all
  // four members.
  const std::string password = args.ok() ? args.string("password") : std::string();
  if (!args.ok()) return shell::PageReply::reject(args.error());
  if (auto err = save_login_password(*ctx.app, entry, password)) {
    vel::logf("[login] 记住密码失败: {}", *err);
    return shell::PageReply::reject(*err);
  }
  return shell::PageReply::ok();
}

shell::PageReply cred_load(shell::CommandContext& ctx, shell::ArgReader& args) {
  if (!may_use_saved_login(ctx.window)) return refused();
  const SavedLoginEntry entry = read_entry(args);
  if (!args.ok()) return shell::PageReply::reject(args.error());
  auto password = load_login_password(*ctx.app, entry);
  // No usable password is an ok reply with null, not a rejection, so the page cannot tell a
  // missing file from one sealed for another entry.
  return shell::PageReply::ok(password ? nlohmann::json(std::move(*password)) : nlohmann::json(nullptr));
}

shell::PageReply cred_clear(shell::CommandContext& ctx, shell::ArgReader&) {
  if (!may_use_saved_login(ctx.window)) return refused();
  clear_login_password(*ctx.app);
  return shell::PageReply::ok();
}

constexpr shell::CommandRow kRows[] = {
    {"cred_save", cred_save},
    {"cred_load", cred_load},
    {"cred_clear", cred_clear},
};

}  // namespace

std::span<const shell::CommandRow> saved_login_command_rows() { return kRows; }

}  // namespace session
