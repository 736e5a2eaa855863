// The AI toolbox: the request each tool makes from the form (prompts, scenario, count), the run
// with its busy guard and blank-input toast, the two workers' messages, and how a run's busy
// state ends when other workers fail beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "library/ai_tools.h"
#include "library/panel_msg.h"

namespace {

using library::AiCustomJob;
using library::AiGenerateJob;
using library::AiJob;
using library::AiResultItem;
using library::FormFields;
using library::PanelMsg;
using std::string;
using std::vector;

// The AI page's state and every port a run uses, recorded.
struct Page {
  FormFields form;
  size_t tool = 0;
  // This initial value matches none of the three count chips, 0 to 2, and a run with it asks for
  // one reply.
  size_t count_choice = 4;
  bool busy = false;
  // The results, message and scroll start with leftovers so that a run that clears them can be
  // told from one that leaves them alone.
  vector<AiResultItem> results{{"回复", "earlier"}};
  string message = "earlier";
  int32_t scroll = 90;

  std::optional<string> typing;  // the inline edit's text, committed into `typing_field`
  string typing_field = "ai_msg";
  vector<string> toasts;
  int repaints = 0;
  vector<AiJob> started;

  // The ports capture this page by pointer, so they must not be used after it is gone.
  library::AiToolPorts ports() {
    library::AiToolPorts p;
    // The typed text reaches the form only through this call, so a run has to make it before it
    // reads any field.
    p.commit_inline_edit = [this] {
      if (typing) form[typing_field] = *typing;
    };
    // A missing field and an empty one both give the fallback, but a single space counts as a
    // value and is returned.
    p.form_value = [this](std::string_view field, std::string_view fallback) {
      const auto it = form.find(field);
      return it == form.end() || it->second.empty() ? string(fallback) : it->second;
    };
    p.show_toast = [this](std::string_view t) { toasts.emplace_back(t); };
    p.repaint = [this] { ++repaints; };
    // The job is only recorded, not run, so the page stays busy until a test applies an answer
    // itself.
    p.start_worker = [this](AiJob job) { started.push_back(std::move(job)); };
    return p;
  }
  void run() {
    // The state is a local object, yet the tests see its changes in the page afterwards, so it has
    // to refer to these members and not copy them.
    library::AiToolState s{form, tool, count_choice, busy, results, message, scroll};
    library::run_ai_tool(s, ports());
  }
};

const string kPolish = "你是中文沟通表达专家。请把用户给的大白话改写成「{}」的版本，收信人是{}。"
                       "要求：只输出改写后的正文，不要任何解释、不要引号、不要加序号。";
const string kMoments = "你是朋友圈文案写手。根据用户给的主题写一条朋友圈文案，风格「{}」，长度「{}」。"
                        "要求：只输出文案正文，不要解释。";
// Each call fills the first "{}" still left, so a goes into the first place and b into the second.
// This holds only while a contains no "{}" itself, and a text with fewer than two places makes
// replace throw.
string fill(string text, const string& a, const string& b) {
  text.replace(text.find("{}"), 2, a);
  text.replace(text.find("{}"), 2, b);
  return text;
}

// A run takes its message from the chosen tool's own field, trims it and puts the picked or
// default options into the scenario or prompt. For smart replies, count choices 0, 1 and 2 ask for
// 5, 3 and 1 replies; the other tools make a custom job without a count.
TEST(LibraryAi, EachToolsRequestFromTheForm) {
  struct Case {
    const char* why;
    size_t tool;
    size_t count_choice;
    FormFields form;
    AiJob job;
  };
  const Case cases[] = {
      {"smart reply before any pick: the defaults, trimmed message, one reply for the initial choice", 0, 4,
       {{"ai_msg", "  在吗，发货了没\n"}},
       AiGenerateJob{"在吗，发货了没", "对方身份：客户；场景：职场社交", 1}},
      {"the first count chip asks for five", 0, 0, {{"ai_msg", "x"}, {"ai_identity", "领导"}, {"ai_scene", "熟人闲聊"}},
       AiGenerateJob{"x", "对方身份：领导；场景：熟人闲聊", 5}},
      {"the second asks for three", 0, 1, {{"ai_msg", "x"}}, AiGenerateJob{"x", "对方身份：客户；场景：职场社交", 3}},
      {"the third asks for one", 0, 2, {{"ai_msg", "x"}}, AiGenerateJob{"x", "对方身份：客户；场景：职场社交", 1}},
      {"an emptied option is its default; white space is a value", 0, 2,
       {{"ai_msg", "x"}, {"ai_identity", ""}, {"ai_scene", " "}}, AiGenerateJob{"x", "对方身份：客户；场景： ", 1}},
      {"polish with its defaults, the ideographic space trimmed", 1, 0, {{"polish_msg", "\u3000改一下\u3000"}},
       AiCustomJob{fill(kPolish, "更礼貌得体", "客户"), "改一下"}},
      {"polish with picks; other tools' text is not read", 1, 0,
       {{"polish_msg", "p"}, {"ai_msg", "m"}, {"polish_style", "更强硬有底线"}, {"polish_target", "领导"}},
       AiCustomJob{fill(kPolish, "更强硬有底线", "领导"), "p"}},
      {"social post with its defaults", 2, 0, {{"moments_msg", "新品上市"}},
       AiCustomJob{fill(kMoments, "真诚朴实", "中（3-4 句）"), "新品上市"}},
      {"any other tool number is the social post", 9, 0,
       {{"moments_msg", "t"}, {"moment_style", "轻松幽默"}, {"moment_len", "短（1-2 句）"}},
       AiCustomJob{fill(kMoments, "轻松幽默", "短（1-2 句）"), "t"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Page p;
    p.tool = c.tool;
    p.count_choice = c.count_choice;
    p.form = c.form;
    p.run();
    // The next line indexes the list, so an empty one must stop the test here.
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0], c.job);
    // The run itself sets busy and clears the old output before any worker has answered, all with
    // a single repaint.
    EXPECT_TRUE(p.busy);
    EXPECT_TRUE(p.results.empty());
    EXPECT_EQ(p.message, "");
    EXPECT_EQ(p.scroll, 0);
    EXPECT_EQ(p.repaints, 1);
    EXPECT_TRUE(p.toasts.empty());
  }
}

// A run that is turned away must leave the page as it was. Blank input gives a toast, while a
// press during a running request gives no sign at all.
TEST(LibraryAi, ARunThatStartsNothing) {
  struct Case {
    const char* why;
    size_t tool;
    FormFields form;
    bool busy;
    vector<string> toasts;
  };
  const Case cases[] = {
      {"no field", 0, {}, false, {"请先输入内容"}},
      {"white space only, U+3000 included", 0, {{"ai_msg", " \u3000\t\n"}}, false, {"请先输入内容"}},
      {"the other tool's field does not count", 1, {{"ai_msg", "有内容"}}, false, {"请先输入内容"}},
      {"a request running: nothing at all", 0, {{"ai_msg", "有内容"}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Page p;
    p.tool = c.tool;
    p.form = c.form;
    p.busy = c.busy;
    p.run();
    EXPECT_TRUE(p.started.empty());
    EXPECT_EQ(p.toasts, c.toasts);
    // Both directions matter: blank input must not set busy, as no worker would come to clear it,
    // and a press during a request must not clear it.
    EXPECT_EQ(p.busy, c.busy);
    EXPECT_EQ(p.results, (vector<AiResultItem>{{"回复", "earlier"}})) << "the earlier cards stay";
    EXPECT_EQ(p.message, "earlier");
    EXPECT_EQ(p.scroll, 90);
    EXPECT_EQ(p.repaints, 0);
  }
}

// The form is empty here, so the message can only come from the open edit. Were the edit committed
// after the field is read, the run would end in the blank-input toast.
TEST(LibraryAi, TheTextBeingTypedCounts) {
  Page p;
  p.typing = "  还在输入 ";
  p.run();
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(std::get<AiGenerateJob>(p.started[0]).message, "还在输入");
}

// The panel's side of the inbox for the AI page.
struct Inbox {
  library::PanelModel model;
  bool logged_in = true;
  std::optional<library::AccountInfo> account;
  vector<library::SubAccount> members;
  std::optional<string> toast;
  std::chrono::steady_clock::time_point since{};
  uint64_t last_pull = 0;

  void apply(Page& p, PanelMsg m) {
    // The target is given the page's own busy flag, message and results, so an inbox message acts
    // on the same state that a run has set.
    library::InboxTarget t{model, logged_in, account, members, p.busy, p.message, p.results, toast, since,
                           last_pull, true, p.count_choice};
    (void)library::apply_panel_msg(t, std::move(m), 1, std::chrono::steady_clock::now());
  }
};

// Busy is the guard against a second request, so the test follows it through a whole cycle: set by
// the first press, kept through another worker's failure, cleared by the AI's answer, then set
// again and cleared by the AI's own failure.
TEST(LibraryAi, OnlyTheAisOwnAnswerEndsARun) {
  Page p;
  p.form = {{"ai_msg", "在吗"}};
  p.count_choice = 0;
  Inbox inbox;
  p.run();
  p.run();
  ASSERT_EQ(p.started.size(), 1u) << "two quick presses: one request";

  // This failure is not marked as the AI's, so its text goes to the toast and the page's message
  // and busy flag stay untouched.
  inbox.apply(p, {PanelMsg::Failed{"登录已过期，请重新登录"}, 1});
  EXPECT_TRUE(p.busy) << "a pull's failure is not the AI's";
  EXPECT_EQ(p.message, "");
  EXPECT_EQ(inbox.toast, "登录已过期，请重新登录");
  p.run();
  EXPECT_EQ(p.started.size(), 1u) << "so no second request starts beside the first";

  p.count_choice = 2;  // changed while the request runs
  // Choice 2 wants one reply, and the text holds two. The one kept is 安抚式 although it comes
  // second, so the cards do not simply follow the order of the text. The choice of 0 in force when
  // the run started no longer counts.
  inbox.apply(p, {PanelMsg::AiText{"【专业式】b\n【安抚式】a"}, 1});
  EXPECT_FALSE(p.busy);
  EXPECT_EQ(p.results, (vector<AiResultItem>{{"安抚式", "a"}})) << "the count read when the answer arrives";

  // The form still holds the message and busy is clear again, so this press starts a new request.
  p.run();
  ASSERT_EQ(p.started.size(), 2u);
  // The second value in Failed marks it as the AI's. The message carries 0 where the earlier ones
  // carry 1, and it still ends the run.
  inbox.apply(p, {PanelMsg::Failed{"AI 没有返回有效内容，请重试", true}, 0});
  EXPECT_FALSE(p.busy) << "the AI's own failure ends the run";
  EXPECT_EQ(p.message, "AI 没有返回有效内容，请重试");
}

// Each worker asks its routine once and posts one message, whatever the outcome; a worker that
// posted nothing would leave the page busy.
TEST(LibraryAi, WorkersPostOneMessageMarkedAsTheAis) {
  struct Case {
    const char* why;
    bool generate;
    session::AiResult result;  // of the smart-reply request
    session::AiText text;      // of the custom request
    bool answer;
    string posted;
  };
  // Success decides the kind of message, not the presence of text: a successful reply without text
  // is posted as an empty answer, and a failure without a reason gets a general one.
  const Case cases[] = {
      {"an answer", true, {true, "【安抚式】好", std::nullopt}, {}, true, "【安抚式】好"},
      {"an answer without text", true, {true, std::nullopt, std::nullopt}, {}, true, ""},
      {"a failure with its reason", true, {false, std::nullopt, "请求失败：超时"}, {}, false, "请求失败：超时"},
      {"a failure without a reason", true, {false, std::nullopt, std::nullopt}, {}, false, "AI 请求失败"},
      {"a custom answer, untrimmed", false, {}, {true, " 好的 "}, true, " 好的 "},
      {"a custom failure", false, {}, {false, "参数不能为空"}, false, "参数不能为空"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    vector<PanelMsg> posted;
    vector<string> asked;
    library::AiRoutines r;
    r.generate = [&](std::string_view m, const string& scenario, int32_t count) {
      asked.push_back(string(m) + "|" + scenario + "|" + std::to_string(count));
      return c.result;
    };
    r.custom = [&](std::string_view prompt, std::string_view text) {
      asked.push_back(string(prompt) + "|" + string(text));
      return c.text;
    };
    // The routines and this port run on the test's own thread, so the lists are complete once the
    // worker returns.
    r.post = [&](PanelMsg m) { posted.push_back(std::move(m)); };
    if (c.generate) {
      library::ai_generate_worker(r, "m", "s", 3);
      // Comparing the whole list checks that the routine was called exactly once and got its
      // arguments unchanged.
      EXPECT_EQ(asked, vector<string>{"m|s|3"});
    } else {
      library::ai_custom_worker(r, "p", "t");
      EXPECT_EQ(asked, vector<string>{"p|t"});
    }
    ASSERT_EQ(posted.size(), 1u);
    if (c.answer) {
      ASSERT_TRUE(std::holds_alternative<PanelMsg::AiText>(posted[0].body));
      EXPECT_EQ(std::get<PanelMsg::AiText>(posted[0].body).text, c.posted);
    } else {
      ASSERT_TRUE(std::holds_alternative<PanelMsg::Failed>(posted[0].body));
      EXPECT_EQ(std::get<PanelMsg::Failed>(posted[0].body).text, c.posted);
      // Without this mark the inbox would treat the failure as another worker's, show a toast and
      // leave the run busy.
      EXPECT_TRUE(std::get<PanelMsg::Failed>(posted[0].body).from_ai);
    }
  }
}

}  // namespace
