// The AI commands over post_ai_json, and their page-command rows.
#include "session/ai_client.h"
#include "session/ai_commands.h"

namespace session {

namespace {

ApiResult post(std::string_view path, const nlohmann::json& body) { return post_ai_json(path, body); }

shell::PageReply ai_generate_cmd(app::CommandContext&, app::ArgReader& args) {
  const std::string message = args.string("message");
  const std::optional<std::string> scenario = args.optional_string("scenario");
  const std::optional<int32_t> count = args.optional_i32("count");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  return shell::PageReply::ok_ordered(ai_result_json(ai_generate(message, scenario, count)));
}

shell::PageReply ai_custom_cmd(app::CommandContext&, app::ArgReader& args) {
  const std::string prompt = args.string("prompt");
  const std::string text = args.string("text");
  if (!args.ok()) return shell::PageReply::reject(args.error());
  AiText result = ai_custom(prompt, text);
  if (!result.ok) return shell::PageReply::reject(std::move(result.text_or_error));
  return shell::PageReply::ok(std::move(result.text_or_error));
}

constexpr app::CommandRow kRows[] = {
    {"ai_generate", ai_generate_cmd},
    {"ai_custom", ai_custom_cmd},
};

}  // namespace

AiResult ai_generate(std::string_view message, const std::optional<std::string>& scenario,
                     std::optional<int32_t> count) {
  return ai_generate_with(post, message, scenario, count);
}

AiText ai_custom(std::string_view prompt, std::string_view text) { return ai_custom_with(post, prompt, text); }

std::span<const app::CommandRow> ai_command_rows() { return kRows; }

}  // namespace session
