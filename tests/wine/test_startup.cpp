// Set-up in the test process: a thread it cannot start ends the program with the fatal exit
// code, the pre-warm of a restored session and the log-in window's build included.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "storage/local_files.h"
#include "wine/panel_fixture.h"

namespace {

TEST(SetUp, AThreadItCannotStartIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case { const char* name; bool saved_session; const char* message; };
  const Case cases[] = {
      {"the pre-warm of a restored session", true, "unable to start the panel pre-warm thread"},
      {"the log-in window's build", false, "unable to start the log-in window thread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          panel_test::World& w = panel_test::world();
          w.reset();
          const std::filesystem::path auth = storage::auth_file_path(*w.app).path;
          std::filesystem::remove(auth);
          if (c.saved_session) std::ofstream(auth, std::ios::binary) << R"({"token":"tok-1","user":"{}"})";
          w.threads.refuse = true;  // the panel's own threads; set-up's long-lived ones still start
          app::setup_app(*w.app);
        },
        testing::ExitedWithCode(101), c.message);
    std::error_code ec;
    std::filesystem::remove(storage::auth_file_path(*panel_test::world().app).path, ec);
  }
}

}  // namespace
