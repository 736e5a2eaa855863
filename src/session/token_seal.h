// Bytes sealed for the current Windows user with the data-protection service: the session token
// and the remembered log-in's password.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace session {

struct Sealed {
  std::optional<std::string> text;  // base64 of the protected bytes
  std::string error;                // the system's error text when sealing failed
};
// The token's UTF-8 bytes protected for the current user.
Sealed seal_token(std::string_view token);
// Protected bytes back to the plain bytes; nullopt when they are not the current user's.
std::optional<std::string> unseal_token(std::string_view protected_bytes);

// `bytes` protected for the current user and bound to `entropy`, without any prompt: the raw
// protected bytes, or none with the system's error text in `error`.
std::optional<std::string> seal_bytes(std::string_view bytes, std::string_view entropy, std::string& error);
// The plain bytes; none unless they were sealed for this user with the same `entropy`.
std::optional<std::string> unseal_bytes(std::string_view protected_bytes, std::string_view entropy);

}  // namespace session
