// The AI commands: candidate replies in named styles (`ai_generate`, whose failures stay inside
// its result) and free text from a prompt (`ai_custom`), over the server's AI endpoints.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/commands.h"
#include "cloud/api_envelope.h"

namespace session {

// The result of ai_generate. Exactly one of `text` and `error` is present.
struct AiResult {
  bool ok = false;
  std::optional<std::string> text;   // one "【tag】content" line per reply, joined by "\n"
  std::optional<std::string> error;  // ready to show
};

// {"ok", "text", "error"} in this order.
nlohmann::ordered_json ai_result_json(const AiResult& result);

// Sends one AI request: the envelope's data or the error text.
using AiPost = std::function<cloud::ApiResult(std::string_view path, const nlohmann::json& body)>;

// 1..5 when given (0 and below give 1, above 5 give 5), 5 when absent.
int32_t ai_reply_count(std::optional<int32_t> count);

AiResult ai_generate_with(const AiPost& post, std::string_view message, const std::optional<std::string>& scenario,
                          std::optional<int32_t> count);
// The generated text, or the error text that rejects the page's call.
struct AiText {
  bool ok = false;
  std::string text_or_error;
};
AiText ai_custom_with(const AiPost& post, std::string_view prompt, std::string_view text);

// The same over cloud::post_ai_json with the session's token, as the native panel's workers call them.
AiResult ai_generate(std::string_view token, std::string_view message, const std::optional<std::string>& scenario,
                     std::optional<int32_t> count);
AiText ai_custom(std::string_view token, std::string_view prompt, std::string_view text);

std::span<const shell::CommandRow> ai_command_rows();

}  // namespace session
