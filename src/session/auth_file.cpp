// The session file's text and the token inside it.
#include "session/auth_file.h"

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "common/base64.h"

namespace session {

std::string auth_file_text(std::string_view sealed_token, std::string_view user_text) {
  nlohmann::ordered_json doc;
  doc["token"] = std::string(sealed_token);
  doc["user"] = std::string(user_text);
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string recover_token(const std::string& stored, const Unseal& unseal) {
  const auto bytes = vel::base64_decode(stored);
  if (!bytes) return stored;
  auto token = unseal(*bytes);
  // The token goes into request headers as text: bytes that are not UTF-8 were never ours.
  if (!token || !vel::is_valid_utf8(*token)) return stored;
  return std::move(*token);
}

}  // namespace session
