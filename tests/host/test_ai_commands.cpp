// The AI commands' rules over a recording stand-in for the server: what is sent, when nothing
// is, how the replies are joined, and where failures end up.
#include <gtest/gtest.h>

#include "common/text.h"
#include "session/ai_commands.h"

namespace {

using nlohmann::json;
using cloud::ApiResult;

// Starts with a successful answer that carries null data. Every call gets a copy of the current
// `answer`, so a test can replace it between calls while `sent` keeps growing. The function from
// post() holds a pointer to this object, which therefore has to outlive it.
struct FakeServer {
  ApiResult answer{true, nullptr, {}};
  std::vector<std::pair<std::string, json>> sent;
  session::AiPost post() {
    return [this](std::string_view path, const json& body) {
      sent.emplace_back(std::string(path), body);
      return answer;
    };
  }
};

ApiResult data(json d) { return {true, std::move(d), {}}; }

// Pins the request body: the message loses its surrounding white space, a missing scenario is sent
// as an empty string, and a missing count becomes 5. Given counts are clamped to 1..5, so -4 goes
// out as 1 and 9 as 5.
TEST(AiGenerate, SendsTheTrimmedMessageAndTheClampedCount) {
  struct Case { std::optional<int32_t> count; int sent; };
  // INT32_MIN guards the lower clamp at the very edge of the type, and 1 and 5 show that both
  // limits pass unchanged.
  const Case cases[] = {{std::nullopt, 5}, {0, 1}, {-4, 1}, {1, 1}, {3, 3}, {5, 5}, {9, 5}, {INT32_MIN, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count ? std::to_string(*c.count) : "absent");
    FakeServer server;
    server.answer = data({{"replies", {{{"tag", "简洁式"}, {"content", "收到"}}}}});
    (void)session::ai_generate_with(server.post(), " \t 在吗？\n", std::nullopt, c.count);
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].first, "/ai/generate");
    EXPECT_EQ(server.sent[0].second, (json{{"message", "在吗？"}, {"scenario", ""}, {"count", c.sent}}));
  }
  FakeServer server;
  (void)session::ai_generate_with(server.post(), "m", std::string(" 售后 "), 2);
  EXPECT_EQ(server.sent.at(0).second.at("scenario"), " 售后 ") << "the scenario goes as given";
}

// An item is usable when its tag and content are both strings, even empty ones. Each becomes
// 【tag】content, and the pieces are joined by one line feed with none at the end. When no item is
// usable there is no text at all, and the result is a failure.
TEST(AiGenerate, JoinsTheUsableRepliesInTheServersOrder) {
  struct Case { const char* name; json data; std::optional<std::string> text; };
  // The nested braces decide the JSON type: a list whose elements are all pairs starting with a
  // string becomes an object. That is how "replies not a list" gets {"tag":"a","content":"b"},
  // while one more brace level gives an array holding such an object.
  const Case cases[] = {
      {"an item without content is skipped",
       {{"replies", {{{"tag", "安抚式"}, {"content", "好的"}}, {{"tag", "专业式"}}, {{"tag", "简洁式"}, {"content", "收到"}}}}},
       "【安抚式】好的\n【简洁式】收到"},
      {"tags and contents as sent, line feeds kept",
       {{"replies", {{{"tag", " 新式 "}, {"content", "第一行\n第二行 "}}, {{"tag", "行动式"}, {"content", "马上"}}}}},
       "【 新式 】第一行\n第二行 \n【行动式】马上"},
      {"empty content keeps its tag line", {{"replies", {{{"tag", "拉近式"}, {"content", ""}}}}}, "【拉近式】"},
      {"items of other types are skipped",
       {{"replies", {1, "x", nullptr, {{"tag", 1}, {"content", "c"}}, {{"tag", "简洁式"}, {"content", "好"}}}}},
       "【简洁式】好"},
      {"empty list", {{"replies", json::array()}}, std::nullopt},
      {"no replies", json::object(), std::nullopt},
      {"replies not a list", {{"replies", {{"tag", "a"}, {"content", "b"}}}}, std::nullopt},
      {"null data", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    server.answer = data(c.data);
    const auto r = session::ai_generate_with(server.post(), "m", std::nullopt, std::nullopt);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.ok, c.text.has_value());
    // A reply that arrived but holds nothing usable gets this fixed text; on success the error has
    // to be absent, not empty.
    EXPECT_EQ(r.error, c.text ? std::nullopt : std::optional<std::string>("AI 没有返回有效内容，请重试"));
  }
}

// Each way to fail comes back as a result with ok false: a blank message is stopped before
// anything is sent, and a server refusal passes its own text on unchanged.
TEST(AiGenerate, FailuresStayInsideTheResult) {
  FakeServer server;
  auto r = session::ai_generate_with(server.post(), "  \n", std::nullopt, 3);
  EXPECT_TRUE(server.sent.empty()) << "a blank message sends nothing";
  // Compared as dumped text, so the field order ok, text, error and the explicit nulls are part of
  // the check. A plain nlohmann::json object would sort its keys and put error first.
  EXPECT_EQ(session::ai_result_json(r).dump(), R"({"ok":false,"text":null,"error":"请先粘贴对方发来的消息"})");

  server.answer = {false, nullptr, "今日额度已用完"};
  r = session::ai_generate_with(server.post(), "m", std::nullopt, std::nullopt);
  EXPECT_EQ(session::ai_result_json(r).dump(), R"({"ok":false,"text":null,"error":"今日额度已用完"})");

  server.answer = data({{"replies", {{{"tag", "简洁式"}, {"content", "收到"}}}}});
  r = session::ai_generate_with(server.post(), "m", std::nullopt, std::nullopt);
  EXPECT_EQ(session::ai_result_json(r).dump(), R"({"ok":true,"text":"【简洁式】收到","error":null})");
}

// One field, text_or_error, carries either the new text or the reason, and ok tells which. Prompt
// and text are trimmed for the blank check and for sending, but the reply is returned as it came:
// " 新文\n" keeps its space and line feed, while a reply of white space alone counts as a failure.
TEST(AiCustom, ReturnsTheTextOrTheReason) {
  struct Case { const char* name; const char* prompt; const char* text; ApiResult answer; bool sends; bool ok; std::string out; };
  const Case cases[] = {
      {"blank text", "x", "   ", data({{"text", "t"}}), false, false, "参数不能为空"},
      {"blank prompt", "\n", "t", data({{"text", "t"}}), false, false, "参数不能为空"},
      {"text kept untrimmed", " 润色 ", " 原文 ", data({{"text", " 新文\n"}}), true, true, " 新文\n"},
      {"text not a string", "p", "t", data({{"text", 5}}), true, false, "AI 没有返回有效内容，请重试"},
      {"blank text back", "p", "t", data({{"text", " \n"}}), true, false, "AI 没有返回有效内容，请重试"},
      {"no data", "p", "t", data(nullptr), true, false, "AI 没有返回有效内容，请重试"},
      {"server refusal", "p", "t", {false, nullptr, "内容不合规"}, true, false, "内容不合规"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    server.answer = c.answer;
    const auto r = session::ai_custom_with(server.post(), c.prompt, c.text);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.text_or_error, c.out);
    // Has to stop the test on a mismatch, because sent[0] is read below when a request was
    // expected.
    ASSERT_EQ(server.sent.size(), c.sends ? 1u : 0u);
    if (c.sends) {
      EXPECT_EQ(server.sent[0].first, "/ai/custom");
      EXPECT_EQ(server.sent[0].second, (json{{"prompt", std::string(vel::trim_unicode(c.prompt))}, {"text", std::string(vel::trim_unicode(c.text))}}));
    }
  }
}

}  // namespace
