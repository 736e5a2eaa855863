// The AI commands' rules: what is sent, and how the answer becomes the result.
#include "session/ai_commands.h"

#include <algorithm>

#include "common/text.h"

namespace session {

namespace {

// Turns one AI request into a checked result without knowing how it is sent: the caller passes the
// sending function as `post`. Both operations trim their input and refuse blank text before
// posting, hand a failed answer's error text on unchanged, and then pick the expected member out
// of the JSON. An answer with nothing usable in it becomes this one message.
constexpr const char* kNoContent = "AI 没有返回有效内容，请重试";

AiResult failed(std::string error) { return {false, std::nullopt, std::move(error)}; }

// Page arguments are JSON strings, so valid UTF-8; text from elsewhere is trimmed of nothing.
std::string_view trimmed(std::string_view s) { return vel::is_valid_utf8(s) ? vel::trim_unicode(s) : s; }

}  // namespace

// Absent members are written as null, so a reader finds all three keys each time. The ordered type
// matters: plain nlohmann::json would sort them to error, ok, text.
nlohmann::ordered_json ai_result_json(const AiResult& r) {
  nlohmann::ordered_json out;
  out["ok"] = r.ok;
  out["text"] = r.text ? nlohmann::ordered_json(*r.text) : nlohmann::ordered_json(nullptr);
  out["error"] = r.error ? nlohmann::ordered_json(*r.error) : nlohmann::ordered_json(nullptr);
  return out;
}

int32_t ai_reply_count(std::optional<int32_t> count) { return count ? std::clamp<int32_t>(*count, 1, 5) : 5; }

AiResult ai_generate_with(const AiPost& post, std::string_view message, const std::optional<std::string>& scenario,
                          std::optional<int32_t> count) {
  const std::string_view msg = trimmed(message);
  if (msg.empty()) return failed("请先粘贴对方发来的消息");
  // An absent scenario goes out as an empty string, not as null or a missing member.
  const nlohmann::json body = {
      {"message", std::string(msg)}, {"scenario", scenario.value_or("")}, {"count", ai_reply_count(count)}};
  const cloud::ApiResult answer = post("/ai/generate", body);
  if (!answer.ok) return failed(answer.error);

  std::string text;
  bool first = true;
  // Data that is not an object gives end() here, and the test below asks is_object() first, so
  // null or an array ends in kNoContent.
  const auto replies = answer.data.is_object() ? answer.data.find("replies") : answer.data.end();
  if (answer.data.is_object() && replies != answer.data.end() && replies->is_array()) {
    for (const auto& item : *replies) {
      if (!item.is_object()) continue;
      const auto tag = item.find("tag");
      const auto content = item.find("content");
      // An item without a string tag and a string content is skipped, and the others still count.
      // Items A/hi and B/yo around a broken one give "【A】hi\n【B】yo".
      if (tag == item.end() || content == item.end() || !tag->is_string() || !content->is_string()) continue;
      if (!first) text += '\n';
      first = false;
      text += "【" + tag->get<std::string>() + "】" + content->get<std::string>();
    }
  }
  if (trimmed(text).empty()) return failed(kNoContent);
  return {true, std::move(text), std::nullopt};
}

AiText ai_custom_with(const AiPost& post, std::string_view prompt, std::string_view text) {
  const std::string_view p = trimmed(prompt);
  const std::string_view t = trimmed(text);
  if (p.empty() || t.empty()) return {false, "参数不能为空"};
  const cloud::ApiResult answer = post("/ai/custom", {{"prompt", std::string(p)}, {"text", std::string(t)}});
  if (!answer.ok) return {false, answer.error};
  std::string out;
  if (answer.data.is_object()) {
    const auto member = answer.data.find("text");
    if (member != answer.data.end() && member->is_string()) out = member->get<std::string>();
  }
  // Trimming only decides whether the text is blank; the text returned keeps its outer whitespace.
  if (trimmed(out).empty()) return {false, kNoContent};
  return {true, std::move(out)};
}

}  // namespace session
