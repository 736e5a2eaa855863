// The session file auth.json: {"token": sealed token as base64, "user": the user as JSON text},
// and how start-up gets the token back from the stored text.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// Compact JSON, members in this order, no line end.
std::string auth_file_text(std::string_view sealed_token, std::string_view user_text);

// Unseals protected bytes for the current user; nullopt when they are not ours to open.
using Unseal = std::function<std::optional<std::string>(std::string_view protected_bytes)>;

// The stored text as base64 of bytes that unseal to UTF-8 gives the unsealed token; any other
// text is an old file's plain token and is taken exactly as stored.
std::string recover_token(const std::string& stored, const Unseal& unseal);

}  // namespace session
