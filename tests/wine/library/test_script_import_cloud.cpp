// The import's worker against the local cloud: where each row lands, what the server refuses,
// and the counts when no category, no session or a dead session leaves nothing to send or accept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/script_import.h"
#include "wine/library/cloud_panel_fixture.h"

namespace {

using library::ImportRow;
using nlohmann::json;
using std::string;
using std::vector;

// Runs the worker directly on the test's thread, with one shared and one private category ready on
// the server.
struct ScriptImportCloud : testing_support::CloudPanelTest {
  int64_t presale = 0, aftersale = 0;

  void SetUp() override {
    start("13900002601", "script-import-");
    // A failed assertion inside `start` returns only from `start`, so without this check the
    // set-up would go on without a working session.
    if (HasFatalFailure()) return;
    presale = api("POST", "/categories", {{"name", "售前"}, {"scope", "shared"}}).value("id", int64_t{0});
    aftersale = api("POST", "/categories", {{"name", "售后"}, {"scope", "private"}}).value("id", int64_t{0});
    // Comes after the categories are made, so the log holds only what the import sends.
    clear_log();
  }
  // The worker's one message, as its toast.
  string run(const library::CategorySnapshot& snapshot, vector<ImportRow> rows) {
    // The session number is read at the moment of the call, so the worker runs for the session
    // that is current now.
    library::import_worker(library::panel_sync_routines(), library::session_number(),
                           library::fallback_category(snapshot), std::move(rows), snapshot, {});
    // The two texts in brackets keep "no message came" apart from "a message came without a toast"
    // when a comparison fails.
    if (!panel.drain(1)) return "(nothing)";
    return panel.toast.value_or("(no toast)");
  }
  // "category_id title content" of every script on the server, in the order it got them.
  vector<string> on_server() {
    vector<string> out;
    for (const json& r : api("GET", "/replies?page=1&page_size=100").value("list", json::array()))
      out.push_back(std::to_string(r.value("category_id", int64_t{0})) + " " + r.value("title", "") + " " +
                    r.value("content", ""));
    return out;
  }
};

TEST_F(ScriptImportCloud, RowsLandInTheirCategoryOrTheFirst) {
  // One category of each kind: known to the server, without a server id yet, known and not the
  // first, and with an id the server does not have.
  const library::CategorySnapshot snapshot = {
      {"售前", presale}, {"未同步", std::nullopt}, {"售后", aftersale}, {"已删", 999999}};
  // 甲 goes to its own category. 乙 names one without an id and 丙 one that is not in the snapshot,
  // so both go to the first. 丁 has an id, is sent with it and refused: 3 and 1.
  const string toast = run(snapshot, {{"甲", "第一行\r\n第二行\n \"引\",号 😀", "售后"},
                                      {"乙", "b", "未同步"},
                                      {"丙", "c", "别的"},
                                      {"丁", "d", "已删"}});
  EXPECT_EQ(toast, "导入完成：成功 3 条，失败 1 条") << "the category the server does not know is refused";
  EXPECT_EQ(on_server(), (vector<string>{std::to_string(aftersale) + " 甲 第一行\r\n第二行\n \"引\",号 😀",
                                         std::to_string(presale) + " 乙 b", std::to_string(presale) + " 丙 c"}));
  const json posts = logged("/replies", "POST");
  ASSERT_EQ(posts.size(), 4u) << "one request per row";
  // The refused row went out under its own category's id; a known name with an unknown id is not
  // moved to the first category.
  EXPECT_EQ(posts[3].value("body", ""), R"({"category_id":999999,"content":"d","title":"丁"})");
}

TEST_F(ScriptImportCloud, NothingToSendOrNothingAccepted) {
  // One row that matches a category, one that names none and one that names an unknown one; with
  // 售前 as the fallback all three can be sent.
  const vector<ImportRow> rows = {{"a", "1", "售前"}, {"b", "2", ""}, {"c", "3", "x"}};
  struct Case {
    const char* why;
    library::CategorySnapshot snapshot;
    std::function<void()> session;
    size_t requests;
  };
  const auto logged_in = [this] { use_token([this] { return token; }); };
  // The case that ends the session must stay last, since the token is dead from then on.
  const Case cases[] = {
      {"no categories: no request", {}, logged_in, 0},
      {"a first category without server id and no match: no request", {{"新", std::nullopt}}, logged_in, 0},
      {"logged out: the client sends nothing", {{"售前", presale}}, [this] { use_token([] { return std::nullopt; }); },
       0},
      {"a session the server ended: every request refused", {{"售前", presale}},
       [&] {
         // The case before took the token away, so it is put back first; otherwise the client
         // would send nothing and the server could not refuse.
         logged_in();
         cloud.mark_session(*token, "expired");
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    c.session();
    clear_log();
    EXPECT_EQ(run(c.snapshot, rows), "导入完成：成功 0 条，失败 3 条");
    // The toast is the same in all four cases; only this number tells rows that were never sent
    // from rows the server refused.
    EXPECT_EQ(logged("/replies", "POST").size(), c.requests);
  }
}

}  // namespace
