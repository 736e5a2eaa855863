// The real program in native mode over the local cloud: a restored session shows the panel,
// whose refresh fills its library from the server and writes it to the data file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/text_win.h"
#include "session/session_files.h"
#include "wine/cloud/cloud_client.h"
#include "wine/program_fixture.h"
#include "wine/session_app.h"

namespace {

using nlohmann::json;
using testing_support::Cloud;
using testing_support::ProgramRun;

// One category and one reply are created on the server over plain HTTP, then the program is
// started with a saved session and must bring both into its local data file. `with_token` does the
// seeding: it posts as the logged-in user and returns the `data` part of the answer. The order
// matters: the auth file must exist and the old data file must be gone before the program starts,
// and the two files are removed only after the `ProgramRun` has left its scope.
json with_token(const Cloud& cloud, const std::string& token, const std::string& path, const json& body) {
  auto c = cloud.client();
  httplib::Result r = c.Post("/api" + path, {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
  EXPECT_TRUE(r) << path;
  // A false result means no HTTP answer arrived, so there is no body to read.
  if (!r) return nullptr;
  const json doc = json::parse(r->body, nullptr, false);
  EXPECT_EQ(doc.value("code", -1), 0) << r->body;
  return doc.value("data", json(nullptr));
}

TEST(NativePanelCloud, AShownPanelFillsItsLibraryAndWritesTheFile) {
  const Cloud cloud = Cloud::from_environment();
  ASSERT_TRUE(cloud.usable()) << "VELMARINTH_API must name the local cloud";
  cloud.reset();
  const auto login = cloud.login("13900000601");
  ASSERT_FALSE(login.token.empty());
  const int64_t cat = with_token(cloud, login.token, "/categories", {{"name", "售后"}, {"scope", "private"}})["id"];
  with_token(cloud, login.token, "/replies", {{"title", "退款说明"}, {"content", "七天内可退"}, {"category_id", cat}});

  const auto auth = testing_support::session_file();
  const auto data = testing_support::app_data_file("velmarinth-data.json");
  std::filesystem::create_directories(auth.parent_path());
  std::error_code ec;
  // With the old file gone, finding the reply's title later proves that this run wrote it.
  std::filesystem::remove(data, ec);
  ASSERT_EQ(session::write_auth_file(auth, login.token, login.user.dump()), std::nullopt);
  // Drops the record of the log-in and the seeding, so the requests awaited at the end come from
  // the program.
  cloud.call("DELETE", "/__test/requests");

  {
    ProgramRun run(testing_support::EnvOverrides{{L"VELMARINTH_API", vel::wide(cloud.base)}, {L"VELMARINTH_PANEL", L"native"}});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.wait_for("[panel] 已显示")) << run.err_text();
    // The panel's log line can come before the refresh has finished, so the file is polled for up
    // to 15 seconds.
    const bool written = testing_support::wait_until(
        [&] { return testing_support::read_file(data).find("退款说明") != std::string::npos; }, std::chrono::seconds(15));
    ASSERT_TRUE(written) << run.err_text();
    const json doc = json::parse(testing_support::read_file(data));
    ASSERT_EQ(doc["templates"].size(), 1u) << doc;
    EXPECT_EQ(doc["templates"][0]["_cloudId"].is_number_integer(), true);
    // The local category key is built from the server's id: id 7 would give `cat_7`.
    EXPECT_EQ(doc["templates"][0]["subCat"], "cat_" + std::to_string(cat));
    ASSERT_EQ(doc["subCats"].size(), 1u) << doc;
    EXPECT_EQ(doc["subCats"][0]["parentId"], "group_personal");
    // The account and the team members were asked for too.
    EXPECT_TRUE(cloud.wait_for_request("/auth/me"));
    EXPECT_TRUE(cloud.wait_for_request("/auth/subaccounts"));
  }
  std::filesystem::remove(auth, ec);
  std::filesystem::remove(data, ec);
}

}  // namespace
