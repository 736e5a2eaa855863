// The AI commands over cloud::post_ai_json, and their page-command rows.
#include "cloud/ai_client.h"
#include "session/auth_state.h"
#include "session/ai_commands.h"

namespace session {

namespace {

// Binds the shared AI rules to the real HTTP call and exposes them twice: as plain functions that
// take a token, and as page commands that read it from the session. The returned function keeps
// only a view of the token, so the token's owner must outlive each call through it.
AiPost post_with(std::string_view token) {
  return [token](std::string_view path, const nlohmann::json& body) { return cloud::post_ai_json(path, body, token); };
}

// Without a session the token is an empty string, and the command still goes on with it.
std::string token_of(shell::CommandContext& ctx) { return shell::shared<AuthState>(ctx).token().value_or(""); }

shell::PageReply ai_generate_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  const std::string message = args.string("message");
  const std::optional<std::string> scenario = args.optional_string("scenario");
  const std::optional<int32_t> count = args.optional_i32("count");
  // One check after all three reads covers each of them, and nothing is sent when one failed.
  if (!args.ok()) return shell::PageReply::reject(args.error());
  // The temporary token string lives until this whole expression ends, which covers the request. A
  // failed generation is still an ok reply here, with its error inside the JSON; ai_custom_cmd
  // rejects instead.
  return shell::PageReply::ok_ordered(ai_result_json(ai_generate(token_of(ctx), message, scenario, count)));
}

shell::PageReply ai_custom_cmd(shell::CommandContext& ctx, shell::ArgReader& args) {
  const std::string prompt = args.string("prompt");
  const std::string text = args.string("text");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  AiText result = ai_custom(token_of(ctx), prompt, text);
  if (!result.ok) return shell::PageReply::reject(std::move(result.text_or_error));
  return shell::PageReply::ok(std::move(result.text_or_error));
}

constexpr shell::CommandRow kRows[] = {
    {"ai_generate", ai_generate_cmd},
    {"ai_custom", ai_custom_cmd},
};

}  // namespace

AiResult ai_generate(std::string_view token, std::string_view message, const std::optional<std::string>& scenario,
                     std::optional<int32_t> count) {
  return ai_generate_with(post_with(token), message, scenario, count);
}

AiText ai_custom(std::string_view token, std::string_view prompt, std::string_view text) {
  return ai_custom_with(post_with(token), prompt, text);
}

std::span<const shell::CommandRow> ai_command_rows() { return kRows; }

}  // namespace session
