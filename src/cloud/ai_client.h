// The AI requests' client: a POST of a JSON body to the server with the session's token.
#pragma once
#include <chrono>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cloud/api_envelope.h"

namespace cloud {

inline constexpr std::chrono::milliseconds kAiRequestLimit{60000};

// POSTs `body` (compact JSON, members in byte order) to api_base() + `path` with the bearer
// token (empty without a session), and reads the envelope. Blocks for up to `limit`.
ApiResult post_ai_json(std::string_view path, const nlohmann::json& body, std::string_view token,
                       std::chrono::milliseconds limit = kAiRequestLimit);

// The request post_ai_json sends; pure, so its headers and body can be checked on their own.
HttpRequest ai_request(std::string_view base, std::string_view path, std::string_view token,
                       const nlohmann::json& body, std::chrono::milliseconds limit);

}  // namespace cloud
