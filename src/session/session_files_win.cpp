// Writing the session file through its temporary sibling, and deleting the session's files.
#include "session/session_files.h"

#include <windows.h>

#include <fmt/format.h>

#include "storage/data_file.h"
#include "storage/local_files.h"
#include "common/text_win.h"
#include "session/auth_file.h"
#include "session/token_seal.h"

namespace session {

std::string path_text(const std::filesystem::path& p) { return vel::narrow(p.wstring()); }

std::optional<std::string> write_auth_file(const std::filesystem::path& path, std::string_view token,
                                           std::string_view user) {
  const Sealed sealed = seal_token(token);
  if (!sealed.text) return fmt::format("保存登录状态失败（{}）: {}", path_text(path), sealed.error);
  const std::filesystem::path temp = auth_temp_path(path);
  if (auto failure = storage::replace_file(path, temp, auth_file_text(*sealed.text, user))) {
    // Nothing reads a left-over session text, and it holds a token: it does not stay behind.
    if (!failure->writing_temp) DeleteFileW(temp.c_str());
    return fmt::format("保存登录状态失败（{}）: {}", path_text(path), failure->system_text);
  }
  return std::nullopt;
}

void delete_auth_file(const std::filesystem::path& path) {
  DeleteFileW(path.c_str());
  DeleteFileW(auth_temp_path(path).c_str());
}

std::filesystem::path auth_temp_path(const std::filesystem::path& auth_file) {
  return std::filesystem::path(auth_file.native() + L".tmp");
}

}  // namespace session
