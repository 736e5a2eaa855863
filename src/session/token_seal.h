// The session token sealed for the current Windows user with the data-protection service.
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

}  // namespace session
