// The session file and the local library on disk, as the session's operations write and
// delete them.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// auth.json -> auth.json.tmp, the sibling a write goes through.
std::filesystem::path auth_temp_path(const std::filesystem::path& auth_file);
// Seals the token and replaces the file whole in one step; nullopt, or
// "保存登录状态失败（path）: reason".
std::optional<std::string> write_auth_file(const std::filesystem::path& path, std::string_view token,
                                           std::string_view user);
// Failures, a missing file included, are ignored.
void delete_auth_file(const std::filesystem::path& path);
std::string path_text(const std::filesystem::path& p);

}  // namespace session
