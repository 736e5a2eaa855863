// The results the panel's workers hand to its UI thread, and what applying one does to the
// panel's state: one table for every kind, run on the UI thread by the inbox's drain.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/account.h"
#include "library/library_pull.h"
#include "library/panel_model.h"

namespace library {

// One result of one worker; it owns its payload.
struct PanelMsg {
  struct Reload {
    LibraryLists library;
    uint64_t pull = 0;  // the number its pull took when it began
  };
  // `from_ai`: posted by an AI worker. Only the AI's own failure ends the AI page's busy state
  // and fills its message line; any other failure is a toast alone.
  struct Failed {
    std::string text;
    bool from_ai = false;
  };
  struct Account { AccountInfo info; };
  struct SubAccounts { std::vector<SubAccount> list; };
  struct AiText { std::string text; };
  struct Notice { std::string text; };
  // A new script reached the server: its confirmation (kReplySaved), and the server id for the
  // panel's copy.
  struct Saved {
    std::string local_id;
    int64_t cloud_id = 0;
  };

  std::variant<Reload, Failed, Account, SubAccounts, AiText, Notice, Saved> body;
  uint64_t session = 0;  // the session number its worker started under
};

// A saved script's confirmation.
inline constexpr std::string_view kReplySaved = "已保存";
// A deleted script that never reached the server: said when it is deleted, or when the creation
// its deletion waited for failed.
inline constexpr std::string_view kLocalOnlyDeleted = "已删除（仅本地，未上传过）";

// One result card of the AI page.
struct AiResultItem {
  std::string label;  // a reply style, or "回复"
  std::string text;

  bool operator==(const AiResultItem&) const = default;
};

// The five reply styles an answer is split by, in card order.
inline constexpr std::string_view kAiReplyStyles[] = {"安抚式", "专业式", "简洁式", "拉近式", "行动式"};

// The count of the count chip's choice: 0 → 5, 1 → 3, anything else → 1. A smart-reply request
// asks for that many replies, and every answer keeps at most that many cards.
size_t ai_count_of_choice(size_t count_choice);
// The cards of an answer: per style, in style order, the trimmed text after the first
// "【style】" up to the next "【"; at most ai_count_of_choice of them; with no marker at all, one card
// "回复" with the trimmed answer, none for a blank one.
std::vector<AiResultItem> ai_answer_cards(std::string_view answer, size_t count_choice);

// The parts of the panel's state a message may change, as the panel holds them.
struct InboxTarget {
  PanelModel& model;
  bool& logged_in;
  std::optional<AccountInfo>& account;
  std::vector<SubAccount>& sub_accounts;
  bool& ai_busy;
  std::string& ai_message;  // the AI page's message line
  std::vector<AiResultItem>& ai_results;
  std::optional<std::string>& toast_text;
  std::chrono::steady_clock::time_point& toast_since;
  uint64_t& last_pull;     // the newest pull whose library was applied; 0 before the first
  bool ai_tab = false;     // the AI toolbox tab is the current tab
  size_t ai_count_choice = 4;
};

// Applies one message. `session` is the current session number: a library, an account or a
// member list from a worker of an earlier session is dropped, and so is a library whose pull is
// not newer than the last one applied. A library that is applied keeps the panel's favourite
// marks and hand-made order (keep_local_marks). Failures, notices and AI answers always count, so a toast
// is never lost and the AI page never stays busy; only the AI's own answer or failure ends its
// busy state, so another worker's failure cannot let a second AI request start beside the first. A saved script's server id goes to the first
// script with its local id, in the current session only. True when the data document must be
// written.
[[nodiscard]] bool apply_panel_msg(InboxTarget& target, PanelMsg msg, uint64_t session,
                                   std::chrono::steady_clock::time_point now);

}  // namespace library
