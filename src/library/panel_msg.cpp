// Applying a worker's message to the panel's state, and the AI answer's cards.
#include "library/panel_msg.h"

#include <type_traits>

#include "common/text.h"
#include "library/local_marks.h"

namespace library {

// Turns a worker's message into changes of the state that InboxTarget refers to. apply_panel_msg
// visits the message's variant and picks the branch for the kind it holds; a stale session or pull
// stops a branch before it touches the model. An AI answer passes through ai_answer_cards, which
// cuts it into cards and caps their number with ai_count_of_choice.
size_t ai_count_of_choice(size_t count_choice) {
  switch (count_choice) {
    case 0: return 5;
    case 1: return 3;
    default: return 1;
  }
}

std::vector<AiResultItem> ai_answer_cards(std::string_view answer, size_t count_choice) {
  std::vector<AiResultItem> cards;
  for (std::string_view style : kAiReplyStyles) {
    const std::string marker = "【" + std::string(style) + "】";
    const size_t at = answer.find(marker);
    if (at == std::string_view::npos) continue;
    const size_t begin = at + marker.size();
    // The search starts behind this style's own marker. In "【安抚式】您好【专业式】已处理" the first section
    // ends at the second "【", and the last one runs to the end of the answer.
    const size_t end = answer.find("【", begin);
    const std::string_view section = answer.substr(begin, end == std::string_view::npos ? end : end - begin);
    cards.push_back({std::string(style), std::string(vel::trim_unicode(section))});
  }
  if (cards.size() > ai_count_of_choice(count_choice)) cards.resize(ai_count_of_choice(count_choice));
  // A marker with nothing after it still made a card with empty text, so this fallback means that
  // no style marker was found.
  if (cards.empty()) {
    const std::string_view whole = vel::trim_unicode(answer);
    if (!whole.empty()) cards.push_back({"回复", std::string(whole)});
  }
  return cards;
}

bool apply_panel_msg(InboxTarget& t, PanelMsg msg, uint64_t session, std::chrono::steady_clock::time_point now) {
  const bool current = msg.session == session;
  const auto toast = [&](std::string text) {
    t.toast_text = std::move(text);
    t.toast_since = now;
  };
  return std::visit(
      [&](auto& m) -> bool {
        using Kind = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<Kind, PanelMsg::Reload>) {
          // Pulls can finish out of order: once pull 3 is applied, a late pull 2 is dropped.
          if (!current || m.pull <= t.last_pull) return false;
          t.last_pull = m.pull;
          set_panel_model(t.model, keep_local_marks(t.model.templates, std::move(m.library.templates)),
                          std::move(m.library.sub_cats), std::move(m.library.groups));
          return true;
        } else if constexpr (std::is_same_v<Kind, PanelMsg::Failed>) {
          if (m.from_ai) {
            t.ai_busy = false;
            // Copied here, because the toast below moves the text away.
            if (t.ai_tab) t.ai_message = m.text;
          }
          if (!m.text.empty()) toast(std::move(m.text));
          return false;
        } else if constexpr (std::is_same_v<Kind, PanelMsg::Account>) {
          if (!current) return false;
          t.logged_in = true;
          t.account = std::move(m.info);
          return false;
        } else if constexpr (std::is_same_v<Kind, PanelMsg::SubAccounts>) {
          if (current) t.sub_accounts = std::move(m.list);
          return false;
        } else if constexpr (std::is_same_v<Kind, PanelMsg::AiText>) {
          t.ai_busy = false;
          t.ai_results = ai_answer_cards(m.text, t.ai_count_choice);
          if (t.ai_results.empty()) t.ai_message = "AI 没有返回有效内容";
          return false;
        } else if constexpr (std::is_same_v<Kind, PanelMsg::Saved>) {
          // The toast comes before the session check, so the confirmation shows even when the
          // script's id is no longer wanted.
          toast(std::string(kReplySaved));
          if (!current) return false;
          ReplyTemplate* script = find_template(t.model, m.local_id);
          if (!script) return false;
          script->_cloudId = m.cloud_id;
          return true;
        } else {
          toast(std::move(m.text));
          return false;
        }
      },
      msg.body);
}

}  // namespace library
