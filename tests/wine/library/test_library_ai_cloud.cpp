// The AI toolbox against the local cloud: a run's request as the server receives it, its answer
// turned into the page's cards, and a gateway failure ending the run with the client's text.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/ai_tools.h"
#include "library/panel_msg.h"
#include "wine/cloud/cloud_client.h"

namespace {

using namespace std::chrono_literals;
using library::AiResultItem;
using library::PanelMsg;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::Cloud;

// The AI page and the inbox its worker posts to.
struct AiPage {
  // Guards the inbox alone: post runs on the worker's thread while answer waits on the test's
  // thread. Neither run nor the applying half of answer takes it.
  std::mutex lock;
  std::condition_variable changed;
  vector<PanelMsg> inbox;

  library::FormFields form;
  // The tests use 0, which asks /ai/generate, and 1 and 2, which ask /ai/custom.
  size_t tool = 0;
  // An index into the panel's choices, not a number of replies: 0 asks for five, 1 for three and 4
  // for one.
  size_t count_choice = 4;
  bool busy = false;
  vector<AiResultItem> results;
  string message;
  int32_t scroll = 0;
  std::optional<string> toast;

  void post(PanelMsg m) {
    std::lock_guard g(lock);
    inbox.push_back(std::move(m));
    changed.notify_all();
  }
  // Hands the page's own fields to the tool, so what the run changes, such as busy and the cards,
  // is seen in the page once it returns. The answer itself comes later, through post.
  void run() {
    library::AiToolState s{form, tool, count_choice, busy, results, message, scroll};
    library::AiToolPorts ports;
    ports.form_value = [this](std::string_view field, std::string_view fallback) {
      const auto it = form.find(field);
      // A field that is missing and one left empty both give the tool's fallback.
      return it == form.end() || it->second.empty() ? string(fallback) : it->second;
    };
    ports.show_toast = [this](std::string_view t) { toast = string(t); };
    ports.start_worker = library::start_ai_worker;
    library::run_ai_tool(s, ports);
  }
  // Waits for the worker's one message and applies it as the panel's UI thread does.
  std::optional<PanelMsg> answer(std::chrono::milliseconds limit = 30s) {
    // The inbox is swapped out under the lock and applied after it is released, so a worker that
    // posts meanwhile is not held up.
    vector<PanelMsg> taken;
    {
      std::unique_lock g(lock);
      // With the predicate, a message posted before the wait began is found at once; a timeout
      // gives nullopt and applies nothing.
      if (!changed.wait_for(g, limit, [&] { return !inbox.empty(); })) return std::nullopt;
      taken.swap(inbox);
    }
    EXPECT_EQ(taken.size(), 1u);
    // Model, account and members are throwaways that fill the target. The run's outcome shows in
    // busy, message, results and toast, which are the page's own.
    library::PanelModel model;
    bool logged_in = true;
    std::optional<library::AccountInfo> account;
    vector<library::SubAccount> members;
    std::chrono::steady_clock::time_point since{};
    uint64_t last_pull = 0;
    library::InboxTarget t{model, logged_in, account, members, busy, message, results, toast, since,
                           last_pull, true, count_choice};
    // Copied before the original is moved into the panel, so that the caller can still see which
    // kind of message came.
    const PanelMsg kept = taken[0];
    (void)library::apply_panel_msg(t, std::move(taken[0]), 1, std::chrono::steady_clock::now());
    return kept;
  }
};

struct LibraryAi : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  string token;
  AiPage page;

  void SetUp() override {
    // GTEST_FAIL returns from SetUp here, so without a local cloud no log-in is tried.
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    token = cloud.login("13900000701").token;
    ASSERT_FALSE(token.empty());
    // These routines are shared by the whole program and capture this fixture: requests carry its
    // token, and answers land in its page.
    library::AiRoutines r;
    r.generate = [this](std::string_view m, const string& scenario, int32_t count) {
      return session::ai_generate(token, m, scenario, count);
    };
    r.custom = [this](std::string_view prompt, std::string_view text) { return session::ai_custom(token, prompt, text); };
    r.post = [this](PanelMsg m) { page.post(std::move(m)); };
    library::set_ai_routines(r);
  }
  // The installed routines point into this fixture, so they are replaced by empty ones before it
  // is destroyed.
  void TearDown() override { library::set_ai_routines({}); }

  // Parses the newest logged body for the path, so key order plays no part in a comparison. No
  // request gives null and unreadable text a discarded value; neither equals an expected object.
  json last_body(const string& path) {
    const json seen = cloud.requests(path);
    if (!seen.is_array() || seen.empty()) return nullptr;
    return json::parse(seen.back()["body"].get<string>(), nullptr, false);
  }
};

// The stand-in's sentence of each style around message M and scenario S.
string sentence(const string& style, const string& m, const string& s) {
  if (style == "安抚式") return "亲，您说的「" + m + "」我们非常理解，给您带来不便真的很抱歉，我们马上为您处理。（" + s + "）";
  if (style == "专业式") return "您好，关于「" + m + "」，我们已核实相关情况，会按流程为您处理并及时反馈。（" + s + "）";
  return "收到，「" + m + "」马上为您处理。（" + s + "）";
}

TEST_F(LibraryAi, SmartReplyAsksForTheChosenCountAndFillsItsCards) {
  const string scenario = "对方身份：客户；场景：职场社交";
  struct Case {
    size_t choice;
    int sent;
    vector<string> styles;
  };
  const Case cases[] = {
      {0, 5, {"安抚式", "专业式", "简洁式", "拉近式", "行动式"}},
      {1, 3, {"安抚式", "专业式", "简洁式"}},
      {4, 1, {"安抚式"}},  // the panel's initial choice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    page.form = {{"ai_msg", "  东西坏了 \n"}};
    page.count_choice = c.choice;
    page.run();
    // run itself sets busy before any answer is applied; applying the message clears it below.
    EXPECT_TRUE(page.busy);
    const auto posted = page.answer();
    ASSERT_TRUE(posted);
    ASSERT_TRUE(std::holds_alternative<PanelMsg::AiText>(posted->body));
    // The form held spaces and a line break around the text; the server must get it trimmed.
    EXPECT_EQ(last_body("/ai/generate"), (json{{"count", c.sent}, {"message", "东西坏了"}, {"scenario", scenario}}));
    EXPECT_FALSE(page.busy);
    // Fatal on a mismatch, because the lines below index the cards by position.
    ASSERT_EQ(page.results.size(), c.styles.size());
    for (size_t i = 0; i < c.styles.size(); ++i) EXPECT_EQ(page.results[i].label, c.styles[i]);
    EXPECT_EQ(page.results[0].text, sentence("安抚式", "东西坏了", scenario));
    // A run for one reply has a single card, so the second and third are read only when at least
    // three were asked for.
    if (c.sent >= 3) {
      EXPECT_EQ(page.results[1].text, sentence("专业式", "东西坏了", scenario));
      EXPECT_EQ(page.results[2].text, sentence("简洁式", "东西坏了", scenario));
    }
  }
}

TEST_F(LibraryAi, PolishSendsItsPromptAndGetsOneCard) {
  page.tool = 1;
  // The text starts with an ideographic space, U+3000, and ends with a plain one; both must be
  // gone from the request.
  page.form = {{"polish_msg", "\u3000你等着 "}, {"polish_style", "更专业正式"}};
  page.run();
  ASSERT_TRUE(page.answer());
  const string prompt = "你是中文沟通表达专家。请把用户给的大白话改写成「更专业正式」的版本，收信人是客户。"
                        "要求：只输出改写后的正文，不要任何解释、不要引号、不要加序号。";
  EXPECT_EQ(last_body("/ai/custom"), (json{{"prompt", prompt}, {"text", "你等着"}}));
  EXPECT_EQ(page.results, (vector<AiResultItem>{{"回复", "你等着（按要求：" + prompt + "）"}}));
  EXPECT_FALSE(page.busy);
}

TEST_F(LibraryAi, AGatewayPageEndsTheRunWithTheClientsText) {
  for (const char* path : {"/ai/generate", "/ai/custom"}) {
    SCOPED_TRACE(path);
    // The rule below has no times limit, so the first path's rule would otherwise still stand in
    // the second round.
    cloud.call("DELETE", "/__test/faults");
    cloud.fault({{"path", path}, {"status", 502}, {"body", "<html>bad gateway</html>"}});
    page.tool = string(path) == "/ai/generate" ? 0 : 2;
    page.form = {{"ai_msg", "在吗"}, {"moments_msg", "新品"}};
    // An earlier card is put in place so that the empty list at the end shows that the run cleared
    // it.
    page.results = {{"回复", "earlier"}};
    page.run();
    const auto posted = page.answer();
    ASSERT_TRUE(posted);
    ASSERT_TRUE(std::holds_alternative<PanelMsg::Failed>(posted->body));
    EXPECT_TRUE(std::get<PanelMsg::Failed>(posted->body).from_ai);
    EXPECT_FALSE(page.busy);
    EXPECT_TRUE(page.message.starts_with("响应解析失败：")) << page.message;
    // The toast is optional, so this also fails when none was shown.
    EXPECT_EQ(page.toast, page.message);
    EXPECT_TRUE(page.results.empty()) << "the run emptied the cards";
  }
  cloud.call("DELETE", "/__test/faults");
}

}  // namespace
