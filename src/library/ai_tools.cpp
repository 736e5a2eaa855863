// The AI toolbox's requests, its run and its two workers.
#include "library/ai_tools.h"

#include <fmt/format.h>

#include <utility>

#include "common/text.h"
#include "common/thread.h"

namespace library {

namespace {

// Held by both set_ai_routines and ai_routines, so a copy taken for a worker never mixes old and
// new functions.
std::mutex g_lock;
AiRoutines g_routines;

// The 0 stands where the cloud workers put their session number, so an AI message carries none.
void post(const AiRoutines& r, PanelMsg::AiText answer) {
  if (r.post) r.post(PanelMsg{std::move(answer), 0});
}
void post_failure(const AiRoutines& r, std::string text) {
  if (r.post) r.post(PanelMsg{PanelMsg::Failed{std::move(text), true}, 0});
}

}  // namespace

AiTool ai_tool_of(size_t tool) {
  switch (tool) {
    case 0: return AiTool::SmartReply;
    case 1: return AiTool::Polish;
    default: return AiTool::SocialPost;
  }
}

std::string_view ai_text_field(AiTool tool) {
  switch (tool) {
    case AiTool::SmartReply: return "ai_msg";
    case AiTool::Polish: return "polish_msg";
    case AiTool::SocialPost: break;
  }
  // SocialPost breaks out of the switch to this return, which also catches a value outside the
  // enum. The other two switches over AiTool are built the same way.
  return "moments_msg";
}

std::array<AiOptionField, 2> ai_option_fields(AiTool tool) {
  switch (tool) {
    case AiTool::SmartReply: return {{{"ai_identity", "客户"}, {"ai_scene", "职场社交"}}};
    case AiTool::Polish: return {{{"polish_style", "更礼貌得体"}, {"polish_target", "客户"}}};
    case AiTool::SocialPost: break;
  }
  return {{{"moment_style", "真诚朴实"}, {"moment_len", "中（3-4 句）"}}};
}

// Reads both options first, then puts them into the tool's text in the order ai_option_fields
// lists them, so swapping two fields there would swap their meaning here. An untouched smart-reply
// form gives the scenario "对方身份：客户；场景：职场社交". `value` must be callable, since it is called without
// a check.
AiJob ai_job(AiTool tool, std::string_view text, size_t count_choice, const FormValue& value) {
  const auto fields = ai_option_fields(tool);
  const std::string first = value(fields[0].field, fields[0].fallback);
  const std::string second = value(fields[1].field, fields[1].fallback);
  switch (tool) {
    case AiTool::SmartReply:
      return AiGenerateJob{std::string(text), fmt::format("对方身份：{}；场景：{}", first, second),
                           static_cast<int32_t>(ai_count_of_choice(count_choice))};
    case AiTool::Polish:
      return AiCustomJob{fmt::format("你是中文沟通表达专家。请把用户给的大白话改写成「{}」的版本，收信人是{}。"
                                     "要求：只输出改写后的正文，不要任何解释、不要引号、不要加序号。",
                                     first, second),
                         std::string(text)};
    case AiTool::SocialPost: break;
  }
  return AiCustomJob{fmt::format("你是朋友圈文案写手。根据用户给的主题写一条朋友圈文案，风格「{}」，长度「{}」。"
                                 "要求：只输出文案正文，不要解释。",
                                 first, second),
                     std::string(text)};
}

void run_ai_tool(AiToolState& s, const AiToolPorts& ports) {
  // Must come before the form is read, or the text still being typed would be missing from the
  // request. It also happens when the busy guard then ends the run.
  if (ports.commit_inline_edit) ports.commit_inline_edit();
  if (s.busy) return;
  const AiTool tool = ai_tool_of(s.tool);
  const auto field = s.form.find(ai_text_field(tool));
  // `text` is a view into the form's own string. The form must not change until ai_job has copied
  // it into the job.
  const std::string_view text =
      vel::trim_unicode(field == s.form.end() ? std::string_view{} : std::string_view{field->second});
  if (text.empty()) {
    if (ports.show_toast) ports.show_toast(kAiNoInput);
    return;
  }
  // Built before any state changes: should reading an option throw, the page is not left marked
  // busy and its old results are still there.
  AiJob job = ai_job(tool, text, s.count_choice, ports.form_value);
  s.busy = true;
  s.results.clear();
  s.message.clear();
  s.scroll = 0;
  // Comes after the state changes, so that the repaint shows the emptied, busy page.
  if (ports.repaint) ports.repaint();
  if (ports.start_worker) ports.start_worker(std::move(job));
}

void set_ai_routines(AiRoutines routines) {
  std::lock_guard g(g_lock);
  g_routines = std::move(routines);
}

AiRoutines ai_routines() {
  std::lock_guard g(g_lock);
  // Returns a copy, so the lock is not held while a worker sits in a blocking request.
  return g_routines;
}

void ai_generate_worker(const AiRoutines& r, const std::string& message, const std::string& scenario, int32_t count) {
  if (!r.generate) return post_failure(r, std::string(kAiRequestFailed));
  session::AiResult result = r.generate(message, scenario, count);
  // A success without text is still posted, as an empty answer, so that the run ends with a
  // message either way.
  if (result.ok) return post(r, {result.text.value_or("")});
  post_failure(r, result.error.value_or(std::string(kAiRequestFailed)));
}

void ai_custom_worker(const AiRoutines& r, const std::string& prompt, const std::string& text) {
  if (!r.custom) return post_failure(r, std::string(kAiRequestFailed));
  session::AiText answer = r.custom(prompt, text);
  // One string carries both outcomes and `ok` tells which. That is why the failure path needs no
  // fallback text here, unlike in ai_generate_worker.
  if (answer.ok) return post(r, {std::move(answer.text_or_error)});
  post_failure(r, std::move(answer.text_or_error));
}

void start_ai_worker(AiJob job) {
  // ai_routines() runs on the caller's thread while the closure is built. Routines set later do
  // not reach a request that has already started.
  vel::start_detached("AI request", [r = ai_routines(), job = std::move(job)] {
    if (const auto* g = std::get_if<AiGenerateJob>(&job)) {
      ai_generate_worker(r, g->message, g->scenario, g->count);
    } else {
      const auto& c = std::get<AiCustomJob>(job);
      ai_custom_worker(r, c.prompt, c.text);
    }
  });
}

}  // namespace library
