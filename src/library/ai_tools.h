// The panel's AI toolbox: the three tools and their form fields, the request each run makes
// (prompt texts, scenario, count), the run itself with its busy guard, and the two workers that
// carry a request to the server and post its outcome as the AI's own message.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/panel_msg.h"
#include "session/ai_commands.h"

namespace library {

// Every panel input's text by field name.
using FormFields = std::map<std::string, std::string, std::less<>>;

// A select field of a tool and the value it stands for before its first pick.
struct AiOptionField {
  std::string_view field;
  std::string_view fallback;
};

// The tool chosen by the panel's tool number: 0 smart reply, 1 polish, any other value the
// social post.
enum class AiTool { SmartReply, Polish, SocialPost };
AiTool ai_tool_of(size_t tool);
// The multi-line input a tool reads: "ai_msg", "polish_msg" or "moments_msg".
std::string_view ai_text_field(AiTool tool);
// The two option fields a tool reads, in the order its texts use them.
std::array<AiOptionField, 2> ai_option_fields(AiTool tool);

// The smart-reply request: the trimmed message, its scenario and the number of replies.
struct AiGenerateJob {
  std::string message;
  std::string scenario;
  int32_t count = 1;
  bool operator==(const AiGenerateJob&) const = default;
};
// A polish or social-post request: its prompt and the trimmed text.
struct AiCustomJob {
  std::string prompt;
  std::string text;
  bool operator==(const AiCustomJob&) const = default;
};
using AiJob = std::variant<AiGenerateJob, AiCustomJob>;

// A field's text, or the fallback when the field is absent or empty.
using FormValue = std::function<std::string(std::string_view field, std::string_view fallback)>;

// The request of `tool` for the already trimmed `text`, its options read through `value`.
AiJob ai_job(AiTool tool, std::string_view text, size_t count_choice, const FormValue& value);

// The AI page's part of the panel's state, as the run changes it.
struct AiToolState {
  const FormFields& form;  // read after the inline edit is committed
  size_t tool = 0;
  size_t count_choice = 4;
  bool& busy;
  std::vector<AiResultItem>& results;
  std::string& message;  // the page's message line
  int32_t& scroll;
};

// What a run reaches outside the state.
struct AiToolPorts {
  std::function<void()> commit_inline_edit;  // the text being typed goes into its field
  FormValue form_value;
  std::function<void(std::string_view)> show_toast;
  std::function<void()> repaint;             // when the panel's window exists
  std::function<void(AiJob)> start_worker;   // on a thread of its own
};

// The toast of a run without input.
inline constexpr std::string_view kAiNoInput = "请先输入内容";

// The run button: commits the inline edit; while a request runs does nothing; with a blank
// input shows the toast and changes nothing else; otherwise marks the page busy, empties its
// cards and message line, scrolls it to the top, repaints and starts one worker.
void run_ai_tool(AiToolState& state, const AiToolPorts& ports);

// What the AI workers reach: the two blocking requests with the session's token, and the road
// of their message to the panel.
struct AiRoutines {
  std::function<session::AiResult(std::string_view message, const std::string& scenario, int32_t count)> generate;
  std::function<session::AiText(std::string_view prompt, std::string_view text)> custom;
  std::function<void(PanelMsg)> post;
};
void set_ai_routines(AiRoutines routines);
AiRoutines ai_routines();

// When the result names no reason.
inline constexpr std::string_view kAiRequestFailed = "AI 请求失败";

// The worker bodies: one AiText with the answer, or one Failed marked as the AI's.
void ai_generate_worker(const AiRoutines& r, const std::string& message, const std::string& scenario, int32_t count);
void ai_custom_worker(const AiRoutines& r, const std::string& prompt, const std::string& text);
// Starts the worker of `job` on a detached thread with a copy of the routines.
void start_ai_worker(AiJob job);

}  // namespace library
