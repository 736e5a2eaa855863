// The session's commands in the real program, through its page channel: the token is handed
// only to a page that presents its window's secret and never stands in a log line, and the AI
// result keeps its member order on the wire.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "wine/page_channel.h"
#include "wine/program_fixture.h"

namespace {

using nlohmann::json;
using testing_support::ProgramRun;

using testing_support::invoke_page;
using testing_support::page_address;

TEST(SessionProgram, TheTokenGoesOnlyToTheProgramsPagesAndNeverIntoTheLog) {
  testing_support::forget_saved_session();
  // No server: the AI request below must fail fast and inside its result.
  ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_API", L"http://127.0.0.1:9/api"}});
  ASSERT_TRUE(run.started);
  auto url = run.page_url("login");
  ASSERT_TRUE(url) << run.err_text();
  const testing_support::PageAddress page = page_address(*url);
  const std::string token = "tok-5f3c9a-never-logged";

  auto login = invoke_page(page, page.secret, {{"cmd", "login_success"}, {"args", {{"token", token}, {"user", "{}"}}}});
  ASSERT_TRUE(login);
  EXPECT_EQ(json::parse(login->body), (json{{"ok", true}, {"value", nullptr}})) << login->body;
  ASSERT_TRUE(run.wait_for("[auth] token 已保存: ")) << run.err_text();

  auto own = invoke_page(page, page.secret, {{"cmd", "get_auth"}});
  ASSERT_TRUE(own);
  EXPECT_EQ(json::parse(own->body)["value"]["token"], token);

  for (const std::string secret : {std::string(), std::string("0123456789abcdef"), page.secret + "x"}) {
    auto foreign = invoke_page(page, secret, {{"cmd", "get_auth"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(foreign->body.find(token), std::string::npos);
  }

  auto ai = invoke_page(page, page.secret, {{"cmd", "ai_generate"}, {"args", {{"message", " \n"}}}});
  ASSERT_TRUE(ai);
  EXPECT_EQ(ai->body, R"({"ok":true,"value":{"ok":false,"text":null,"error":"请先粘贴对方发来的消息"}})");
  auto offline = invoke_page(page, page.secret, {{"cmd", "ai_generate"}, {"args", {{"message", "在吗"}}}});
  ASSERT_TRUE(offline);
  const json offline_value = json::parse(offline->body)["value"];
  EXPECT_EQ(offline_value["ok"], false);
  EXPECT_TRUE(offline_value["error"].get<std::string>().starts_with("无法连接服务器（")) << offline->body;

  auto out = invoke_page(page, page.secret, {{"cmd", "logout"}});
  ASSERT_TRUE(out);
  ASSERT_TRUE(run.wait_for("[auth] 已清空本地话术镜像: ")) << run.err_text();
  const std::string log = run.err_text();
  // Other threads of the program write to the same log, so their lines may fall between these
  // two; only their order is the logout's own.
  const size_t called = log.find("[auth] logout 被调用\n");
  const size_t deleted = log.find("[auth] 已删除 auth.json\n");
  ASSERT_NE(called, std::string::npos) << log;
  ASSERT_NE(deleted, std::string::npos) << log;
  EXPECT_LT(called, deleted) << log;
  EXPECT_EQ(log.find(token), std::string::npos) << log;
}

}  // namespace
