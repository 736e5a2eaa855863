// The saved token as start-up reads it from the session file's text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The "token" member of the session file, exactly as stored (untrimmed), when the text is UTF-8
// JSON whose top level is an object with a string "token" that is not blank; nullopt otherwise.
std::optional<std::string> saved_token_text(std::string_view file_bytes);
// Turns the saved token text into the session token (a sealed token is unsealed). Windows only.
std::string recover_saved_token(const std::string& text);

}  // namespace app
