// The AI commands against the local cloud: what goes over the wire, the joined reply lines, and
// failures that stay inside ai_generate's result or reject ai_custom's call.
#include <gtest/gtest.h>

#include "wine/cloud/cloud_client.h"
#include "wine/session_app.h"

namespace {

using nlohmann::json;
using testing_support::Cloud;
using testing_support::SessionApp;

// These tests run `ai_generate` and `ai_custom` through a `SessionApp` and compare two ends of
// each call: the JSON body the local cloud recorded and the value the command handed back. The
// fixture resets the cloud and logs in once per test, and each test puts that token into its own
// `SessionApp`. Failures come from faults armed on the cloud before the call, so the command meets
// them as real HTTP answers.
struct AiCloud : ::testing::Test {
  Cloud cloud = Cloud::from_environment();
  std::string token;
  void SetUp() override {
    if (!cloud.usable()) GTEST_FAIL() << "VELMARINTH_API must name the local cloud";
    cloud.reset();
    token = cloud.login("13900000301").token;
    ASSERT_FALSE(token.empty());
  }
  // The body of the last AI request the server received on `path`.
  json last_body(const std::string& path) {
    // The server's record holds each body as a string, so it is parsed a second time here. With no
    // request on the path the result is JSON null, which equals no expected body, so the
    // comparison fails instead of the test crashing.
    const json seen = cloud.requests(path);
    if (!seen.is_array() || seen.empty()) return nullptr;
    return json::parse(seen.back()["body"].get<std::string>(), nullptr, false);
  }
};

TEST_F(AiCloud, GenerateSendsTheCountRulesAndJoinsTheReplies) {
  SessionApp s;
  s.auth().set_token(token);
  const char* styles[] = {"安抚式", "专业式", "简洁式", "拉近式", "行动式"};
  struct Case { json count; int sent; };
  // Null means the argument is left out and the command sends 5. Numbers are clamped to 1 through
  // 5: 0 and -4 go out as 1, 3 stays 3, and 9 becomes 5.
  const Case cases[] = {{nullptr, 5}, {0, 1}, {-4, 1}, {3, 3}, {9, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count.dump());
    json args = {{"message", "  东西坏了 \n"}};
    if (!c.count.is_null()) args["count"] = c.count;
    auto r = s.call("ai_generate", args);
    ASSERT_TRUE(r.resolved);
    ASSERT_EQ(r.value["ok"], true) << r.value;
    EXPECT_EQ(last_body("/ai/generate"), (json{{"count", c.sent}, {"message", "东西坏了"}, {"scenario", ""}}));
    const std::string text = r.value["text"].get<std::string>();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.sent - 1) << text;
    // Each search starts where the previous tag was found, so the tags must appear in the order of
    // `styles`. Starting on the old position is enough because no two tags are equal.
    size_t at = 0;
    for (int i = 0; i < c.sent; ++i) {
      const std::string tag = std::string("【") + styles[i] + "】";
      at = text.find(tag, at);
      ASSERT_NE(at, std::string::npos) << tag << " in " << text;
      EXPECT_TRUE(at == 0 || text[at - 1] == '\n');
    }
    // Compares the raw reply text because a parsed object would hide the key order: `ok`, `text`,
    // `error`.
    EXPECT_EQ(r.value_text, R"({"ok":true,"text":)" + json(text).dump() + R"(,"error":null})");
  }

  auto two = s.call("ai_generate", {{"message", "东西坏了"}, {"scenario", "售后"}, {"count", 2}});
  EXPECT_EQ(two.value["text"],
            "【安抚式】亲，您说的「东西坏了」我们非常理解，给您带来不便真的很抱歉，我们马上为您处理。（售后）\n"
            "【专业式】您好，关于「东西坏了」，我们已核实相关情况，会按流程为您处理并及时反馈。（售后）");
}

TEST_F(AiCloud, GenerateReportsFailuresInsideItsResult) {
  struct Case { const char* name; bool logged_in; json fault; std::string error; bool prefix; };
  const Case cases[] = {
      {"no session: the server's own refusal", false, nullptr, "请先登录", false},
      {"server refusal word for word", true, {{"status", 429}, {"json", {{"code", 42900}, {"message", "今日 AI 次数已用完"}}}},
       "今日 AI 次数已用完", false},
      {"gateway page", true, {{"status", 502}, {"body", "<html>bad gateway</html>"}}, "响应解析失败：", true},
      {"failure without a message", true, {{"status", 500}, {"json", {{"code", 0}, {"data", json::object()}}}},
       "AI 服务返回异常（HTTP 500 Internal Server Error）", false},
      {"nothing usable", true, {{"json", {{"code", 0}, {"data", {{"replies", {{{"tag", "简洁式"}}}}}}}}},
       "AI 没有返回有效内容，请重试", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fault armed for an earlier case could otherwise answer this one, and the first case needs
    // the server's own reply.
    cloud.call("DELETE", "/__test/faults");
    if (!c.fault.is_null()) {
      json spec = c.fault;
      spec["path"] = "/ai/generate";
      cloud.fault(spec);
    }
    SessionApp s;
    if (c.logged_in) s.auth().set_token(token);
    auto r = s.call("ai_generate", {{"message", "在吗"}});
    ASSERT_TRUE(r.resolved) << "never a rejection";
    EXPECT_EQ(r.value["ok"], false);
    EXPECT_EQ(r.value["text"], nullptr);
    const std::string error = r.value["error"].get<std::string>();
    if (c.prefix) {
      EXPECT_TRUE(error.starts_with(c.error)) << error;
    } else {
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST_F(AiCloud, CustomReturnsTheTextOrRejectsWithTheServersMessage) {
  SessionApp s;
  s.auth().set_token(token);
  auto ok = s.call("ai_custom", {{"prompt", " 更礼貌 "}, {"text", " 你等着 "}});
  ASSERT_TRUE(ok.resolved) << ok.value;
  EXPECT_EQ(ok.value, "你等着（按要求：更礼貌）");
  EXPECT_EQ(last_body("/ai/custom"), (json{{"prompt", "更礼貌"}, {"text", "你等着"}}));

  cloud.fault({{"path", "/ai/custom"}, {"status", 400}, {"json", {{"code", 40010}, {"message", "内容不合规"}}}});
  auto refused = s.call("ai_custom", {{"prompt", "p"}, {"text", "t"}});
  EXPECT_FALSE(refused.resolved);
  // The rejection carries the bare message string, unlike `ai_generate`, which resolves with `ok`
  // false and the reason in `error`.
  EXPECT_EQ(refused.value, "内容不合规");
}

}  // namespace
