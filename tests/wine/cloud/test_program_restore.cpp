// The real program restoring a saved session from auth.json against the local cloud: a sealed
// token and an old file's plain token are both read, a passed check leaves the file sealed, and
// an answer nested too deep to read ends the check as an unreadable answer does.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/screen_switch.h"
#include "session/session_files.h"
#include "wine/cloud/cloud_client.h"
#include "common/text_win.h"
#include "wine/program_fixture.h"
#include "wine/session_app.h"
#include "app/saved_session.h"

namespace {

using nlohmann::json;
using testing_support::Cloud;
using testing_support::ProgramRun;

TEST(ProgramRestore, ReadsSealedAndPlainTokensAndSealsThemAfterTheCheck) {
  const Cloud cloud = Cloud::from_environment();
  ASSERT_TRUE(cloud.usable()) << "VELMARINTH_API must name the local cloud";
  cloud.reset();
  struct Case { const char* name; bool sealed; };
  const Case cases[] = {{"sealed by a log-in", true}, {"plain, from an old file", false}};
  int phone = 400;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto login = cloud.login("139000" + std::to_string(10000 + ++phone));
    ASSERT_FALSE(login.token.empty());
    const auto file = testing_support::session_file();
    std::filesystem::create_directories(file.parent_path());
    if (c.sealed) {
      ASSERT_EQ(session::write_auth_file(file, login.token, "{}"), std::nullopt);
    } else {
      testing_support::write_file(file, json({{"token", login.token}, {"user", ""}}).dump());
    }

    ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_API", vel::wide(cloud.base)}});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.wait_for("[auth] 启动校验通过，进入主界面")) << run.err_text();
    EXPECT_EQ(run.err_text().find(login.token), std::string::npos) << "the token never stands in a log line";

    const std::string text = testing_support::read_file(file);
    const json doc = json::parse(text);
    EXPECT_EQ(text.find(login.token), std::string::npos) << text;
    EXPECT_EQ(app::recover_saved_token(doc["token"].get<std::string>()), login.token);
    EXPECT_EQ(json::parse(doc["user"].get<std::string>()), login.user);
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

// GET /auth/me answered with a user nested 20,000 levels deep: the check ends (its line, the
// log-in window with the reason) and the session stays for the next start, as for any answer the
// program cannot read.
TEST(ProgramRestore, AnAnswerNestedTooDeepIsOneItCannotRead) {
  const Cloud cloud = Cloud::from_environment();
  ASSERT_TRUE(cloud.usable()) << "VELMARINTH_API must name the local cloud";
  cloud.reset();
  int phone = 500;
  for (const char* kind : {"array", "object"}) {
    SCOPED_TRACE(kind);
    const auto login = cloud.login("139000" + std::to_string(10000 + ++phone));
    ASSERT_FALSE(login.token.empty());
    const auto file = testing_support::session_file();
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(session::write_auth_file(file, login.token, "{}"), std::nullopt);
    cloud.fault({{"path", "/auth/me"}, {"deep", 20000}, {"deep_kind", kind}, {"times", 1}});

    ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_API", vel::wide(cloud.base)}});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.wait_for("[auth] 启动校验失败（连不上后端）：服务器的应答无法识别（HTTP 200），请检查网络或服务器地址后重试。"))
        << run.err_text();
    ASSERT_TRUE(run.page_url("login")) << run.err_text();
    EXPECT_EQ(run.wait_exit(0), std::nullopt) << "the program runs on";
    const json doc = json::parse(testing_support::read_file(file));
    EXPECT_EQ(app::recover_saved_token(doc["token"].get<std::string>()), login.token) << "the session is kept";
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

}  // namespace
