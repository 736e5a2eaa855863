// The library pull against canned server answers: how many pages it asks for, which failures
// stop it (and that a stopped pull delivers nothing), when it reads the library again, which
// scripts it can read, and how each server member maps.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "library/library_pull.h"
#include "library_fake_server.h"

namespace {

using library::LibraryLists;
using library::PullResult;
using library::ReplyTemplate;
using library::SubCategory;
using nlohmann::json;
using std::string;
using std::vector;
using testing_support::FakePanelServer;

// Ids run on from `from`, so replies(101, 50) gives 101 to 150. Consecutive calls therefore join
// into one unbroken list, which the check on srv_1, srv_2 and so on relies on.
json replies(int from, int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i)
    list.push_back({{"id", from + i}, {"category_id", 7}, {"title", "t" + std::to_string(from + i)}, {"content", "c"}});
  return list;
}

// The total is taken as json so that a case can pass 300.0 or -1, and nullopt leaves the member
// out altogether.
json page(json list, std::optional<json> total) {
  json data = {{"list", std::move(list)}};
  if (total) data["total"] = *total;
  return data;
}

string page_path(int n) { return library::replies_page_path(n); }

const string kVersion = "/replies/version";

// One read of a library longer than one page: how many pages it asked for, and whether it went
// on to the categories and the second version read (a read that stopped short asks neither).
struct Read {
  // The page a read stopped on is counted too: {2, false} means page 2 was asked for and its
  // answer ended the read.
  int pages;
  bool whole;
};

// The paths of a pull of a library longer than one page: the first look at page 1, then each
// read between its version reads.
vector<string> longer_pull(const vector<Read>& reads) {
  // Page 1 is asked for twice at least: once before the first version read, then again inside each
  // read. longer_pull({{2, true}}) is page 1, version, page 1, page 2, categories, version.
  vector<string> asked = {page_path(1)};
  for (const Read& r : reads) {
    asked.push_back(kVersion);
    for (int n = 1; n <= r.pages; ++n) asked.push_back(page_path(n));
    // The categories come before the second version read, so an unmoved version covers both lists.
    if (r.whole) {
      asked.push_back("/categories");
      asked.push_back(kVersion);
    }
  }
  return asked;
}

// Each case sets up a fake server, runs one pull and compares the exact order of requests before
// looking at the outcome, so one request too many fails a case even when the lists are right.
TEST(LibraryPull, PagesAskedForAndWhatTheyGive) {
  const json cats = json::array({{{"id", 7}, {"name", "售前"}, {"scope", "shared"}}});
  struct Case {
    const char* why;
    vector<vector<cloud::ApiResult>> pages;  // page 1, 2, …, each a queue whose last answer repeats
    cloud::ApiResult categories;
    vector<string> asked;
    // The alternative held decides which outcome is expected, not its value: size_t{0} is a pull
    // that worked on an empty library, string("") a failure whose text is empty.
    std::variant<size_t, string> outcome;  // scripts delivered, or the failure's text
    vector<cloud::ApiResult> versions = {};  // the answers of the version reads; none: it fails
  };
  const auto ok = FakePanelServer::ok;
  const auto fail = FakePanelServer::fail;
  const auto v = [](const char* text) { return FakePanelServer::ok(json{{"v", text}}); };
  const string shifted(library::kShiftedPullText);
  // How the queues line up with the reads: with versions "1" and "2", the first read sees 1 then 2
  // and is thrown away, while the second sees 2 and 2, because the last answer repeats. With six
  // different versions the pairs 1/2, 3/4 and 5/6 all differ, and the third read is the last. A
  // page 2 queue moves on once per read, so its second answer belongs to the second read.
  // Malformed or unreadable pages and server failures end the pull without another read.
  const Case cases[] = {
      {"250 as 100, 100, 50: three pages, read between two versions",
       {{ok(page(replies(1, 100), 250))}, {ok(page(replies(101, 100), 250))}, {ok(page(replies(201, 50), 250))}},
       ok(cats), longer_pull({{3, true}}), size_t{250}, {v("1")}},
      {"200 in two full pages: no page 3",
       {{ok(page(replies(1, 100), 200))}, {ok(page(replies(101, 100), 200))}, {ok(page(replies(201, 5), 200))}},
       ok(cats), longer_pull({{2, true}}), size_t{200}, {v("1")}},
      {"a version that cannot be read leaves the pages to decide",
       {{ok(page(replies(1, 100), 200))}, {ok(page(replies(101, 100), 200))}}, ok(cats), longer_pull({{2, true}}),
       size_t{200}},
      {"one page is one answer: no version asked", {{ok(page(replies(1, 10), 10))}}, ok(cats),
       {page_path(1), "/categories"}, size_t{10}},
      {"an empty library: one page", {{ok(page(json::array(), 0))}}, ok(cats), {page_path(1), "/categories"}, size_t{0}},
      {"a page smaller than 100 does not end the loop by itself",
       {{ok(page(replies(1, 30), 60))}, {ok(page(replies(31, 30), 60))}}, ok(cats), longer_pull({{2, true}}),
       size_t{60}},
      {"the version moves once: read again",
       {{ok(page(replies(1, 100), 150))}, {ok(page(replies(101, 50), 150))}}, ok(cats),
       longer_pull({{2, true}, {2, true}}), size_t{150}, {v("1"), v("2")}},
      {"the version moves at every read: given up",
       {{ok(page(replies(1, 100), 150))}, {ok(page(replies(101, 50), 150))}}, ok(cats),
       longer_pull({{2, true}, {2, true}, {2, true}}), shifted, {v("1"), v("2"), v("3"), v("4"), v("5"), v("6")}},
      {"page 2 counts ten fewer: read again",
       {{ok(page(replies(1, 100), 250))},
        {ok(page(replies(111, 100), 240)), ok(page(replies(101, 100), 250))},
        {ok(page(replies(201, 50), 250))}},
       ok(cats), longer_pull({{2, false}, {3, true}}), size_t{250}},
      {"an empty page 2 short of the total once: read again",
       {{ok(page(replies(1, 100), 250))}, {ok(page(json::array(), 250)), ok(page(replies(101, 100), 250))},
        {ok(page(replies(201, 50), 250))}},
       ok(cats), longer_pull({{2, false}, {3, true}}), size_t{250}},
      {"300 with an empty page 3 at every read: given up with the count",
       {{ok(page(replies(1, 100), 300))}, {ok(page(replies(101, 100), 300))}, {ok(page(json::array(), 300))}}, ok(cats),
       longer_pull({{3, false}, {3, false}, {3, false}}),
       string("云端话术不完整（收到 200 条，共 300 条），本地话术保持不变")},
      {"more scripts than the total", {{ok(page(replies(1, 100), 150))}, {ok(page(replies(101, 100), 150))}},
       ok(cats), longer_pull({{2, false}, {2, false}, {2, false}}), shifted},
      {"no total", {{ok(page(replies(1, 100), std::nullopt))}}, ok(cats), {page_path(1)},
       library::malformed_page_text(1)},
      {"a total that is no integer", {{ok(page(replies(1, 100), 300.0))}}, ok(cats), {page_path(1)},
       library::malformed_page_text(1)},
      {"a negative total", {{ok(page(json::array(), -1))}}, ok(cats), {page_path(1)}, library::malformed_page_text(1)},
      {"a list and a total of the wrong kind on page 2",
       {{ok(page(replies(1, 100), 300))}, {ok(json{{"list", "x"}, {"total", "y"}})}}, ok(cats),
       longer_pull({{2, false}}), library::malformed_page_text(2)},
      {"data that is no object", {{ok(json::array({1, 2}))}}, ok(cats), {page_path(1)}, library::malformed_page_text(1)},
      {"scripts that cannot be read on page 2",
       {{ok(page(replies(1, 100), 250))},
        {ok(page(json::array({{{"id", "zz"}}, nullptr, 5, {{"id", 150}, {"title", nullptr}},
                              {{"id", 151}, {"title", "好"}}}),
                 250))}},
       ok(cats), longer_pull({{2, false}}), library::unreadable_replies_text(2, 4)},
      {"page 2 fails: its text, no categories asked",
       {{ok(page(replies(1, 100), 250))}, {fail("登录已过期，请重新登录")}}, ok(cats), longer_pull({{2, false}}),
       string("登录已过期，请重新登录")},
      {"page 1 fails with an empty text", {{fail("")}}, ok(cats), {page_path(1)}, string("")},
      {"the categories fail: the whole pull fails", {{ok(page(replies(1, 10), 10))}}, fail("请求失败"),
       {page_path(1), "/categories"}, string("请求失败")},
      {"categories that are no array: none, the pull works", {{ok(page(replies(1, 10), 10))}}, ok(json{{"x", 1}}),
       {page_path(1), "/categories"}, size_t{10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    FakePanelServer server;
    // c.pages counts from 0 and the server's pages from 1. Some cases give fewer pages than the
    // total promises, or one page more than may be asked for.
    for (size_t i = 0; i < c.pages.size(); ++i) server.answer(page_path(static_cast<int>(i + 1)), c.pages[i]);
    server.answer("/categories", {c.categories});
    // Without versions the path is left unanswered, which is how a case makes its version reads
    // fail.
    if (!c.versions.empty()) server.answer(kVersion, c.versions);
    const PullResult r = library::pull_library(server.request());
    EXPECT_EQ(server.paths(), c.asked);
    // A pull only reads: whatever the outcome, no request may carry a body or use another method.
    for (const auto& s : server.seen) {
      EXPECT_EQ(s.method, "GET");
      EXPECT_FALSE(s.body.has_value());
    }
    if (const auto* count = std::get_if<size_t>(&c.outcome)) {
      // The streamed std::get runs only when the assertion fails, and then r does hold the text. A
      // failed ASSERT leaves the whole test, so the later cases do not run.
      ASSERT_TRUE(std::holds_alternative<LibraryLists>(r)) << std::get<string>(r);
      const LibraryLists& lists = std::get<LibraryLists>(r);
      EXPECT_EQ(lists.templates.size(), *count);
      // This checks order and origin as well as number. Where page 2 first answered with ids from
      // 111 and the library was read again, index 100 must be srv_101; a script left over from the
      // dropped read would show as srv_111.
      for (size_t i = 0; i < lists.templates.size(); ++i) EXPECT_EQ(lists.templates[i].id, "srv_" + std::to_string(i + 1));
      // The server sends no groups in these answers; the pull supplies the default ones.
      EXPECT_EQ(lists.groups, library::default_nav_groups());
    } else {
      ASSERT_TRUE(std::holds_alternative<string>(r));
      EXPECT_EQ(std::get<string>(r), std::get<string>(c.outcome));
    }
  }
}

TEST(LibraryPull, WhichScriptsCanBeRead) {
  // Only a whole-number id is required. Title and content may be absent or empty, and the category
  // has no say.
  const json readable[] = {
      {{"id", 1}, {"title", "a"}, {"content", "b"}, {"category_id", 3}},
      {{"id", 2}},
      {{"id", 3}, {"title", ""}, {"content", ""}, {"category_id", nullptr}},
      {{"id", -5}},
      {{"id", 6}, {"category_id", "3"}},  // an unusable category leaves the script unassigned
  };
  // Absent and null differ here: {"id": 1} can be read, but the same script with a null title
  // cannot. An id of 3.0 is refused although it has no fractional part, since it is stored as a
  // floating-point number.
  const json unreadable[] = {
      nullptr, 5, "x", json::array({1}), json::object(), {{"id", "12"}}, {{"id", 3.0}}, {{"id", nullptr}},
      {{"id", 1}, {"title", nullptr}}, {{"id", 1}, {"title", 5}}, {{"id", 1}, {"content", nullptr}},
      {{"id", 1}, {"content", json::object()}},
  };
  for (const json& r : readable) EXPECT_TRUE(library::readable_reply(r)) << r;
  for (const json& r : unreadable) EXPECT_FALSE(library::readable_reply(r)) << r;
}

// The second argument of pull_library is the highest page number a read may reach, here 3.
TEST(LibraryPull, AServerThatNeverStopsPromisingMoreMeetsTheCap) {
  FakePanelServer server;
  // Pages 4 and 5 have answers ready, so stopping after page 3 is due to the cap and not to a
  // missing answer. Ids do not overlap: page 1 holds 100 to 199, page 2 holds 200 to 299.
  for (int n = 1; n <= 5; ++n) server.answer(page_path(n), {FakePanelServer::ok(page(replies(n * 100, 100), 1000000000))});
  server.answer("/categories", {FakePanelServer::ok(json::array())});
  const PullResult r = library::pull_library(server.request(), 3);
  // Meeting the cap is final: one read, no categories and no second attempt.
  EXPECT_EQ(server.paths(), longer_pull({{3, false}}));
  ASSERT_TRUE(std::holds_alternative<string>(r));
  EXPECT_NE(std::get<string>(r).find("3 页"), string::npos) << std::get<string>(r);

  // The page number is 64-bit all the way into the path.
  EXPECT_EQ(library::replies_page_path(int64_t{1} << 40), "/replies?page=1099511627776&page_size=100");
}

TEST(LibraryPull, AScriptMapsMemberByMember) {
  struct Case {
    const char* why;
    json reply;
    ReplyTemplate expected;
  };
  // The mapping refuses nothing, even what readable_reply turns away: an id that is no 64-bit
  // integer becomes "srv_0" without a server id. 9223372036854775808 is one more than the largest
  // int64_t, so it falls back too, while INT64_MIN still fits. A missing title gets the
  // placeholder, an empty one is kept, and an unusable category leaves the script in none.
  const Case cases[] = {
      {"every member", {{"id", 12}, {"category_id", 3}, {"title", "问候"}, {"content", "您好"}, {"extra", 1}},
       {"srv_12", 12, "问候", "您好", "cat_3", false}},
      {"null category", {{"id", 1}, {"category_id", nullptr}, {"title", "a"}, {"content", "b"}}, {"srv_1", 1, "a", "b", "", false}},
      {"absent category, title and content", {{"id", 2}}, {"srv_2", 2, "未命名", "", "", false}},
      {"an empty title stays empty", {{"id", 3}, {"title", ""}}, {"srv_3", 3, "", "", "", false}},
      {"a title that is no string is absent", {{"id", 3}, {"title", 5}}, {"srv_3", 3, "未命名", "", "", false}},
      {"id as the string \"12\"", {{"id", "12"}, {"title", "x"}}, {"srv_0", std::nullopt, "x", "", "", false}},
      {"id 2^63 is beyond the range", {{"id", 9223372036854775808ull}}, {"srv_0", std::nullopt, "未命名", "", "", false}},
      {"id 3.0 has a fraction", {{"id", 3.0}, {"category_id", 4.0}}, {"srv_0", std::nullopt, "未命名", "", "", false}},
      {"negative ids keep their sign", {{"id", -5}, {"category_id", -9}}, {"srv_-5", -5, "未命名", "", "cat_-9", false}},
      {"the lowest id", {{"id", INT64_MIN}}, {"srv_-9223372036854775808", INT64_MIN, "未命名", "", "", false}},
      {"a category id as text", {{"id", 1}, {"category_id", "3"}}, {"srv_1", 1, "未命名", "", "", false}},
      {"no object at all", json::array({1}), {"srv_0", std::nullopt, "未命名", "", "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(library::reply_from_cloud(c.reply), c.expected);
  }
}

TEST(LibraryPull, ACategoryMapsMemberByMember) {
  struct Case {
    const char* why;
    json category;
    SubCategory expected;
  };
  // Only the exact text "private" leads to the personal group; another spelling, another type or
  // no scope at all gives the work group. A missing id yields "cat_0" and no server id, so the key
  // exists but points to nothing on the server.
  const Case cases[] = {
      {"shared", {{"id", 4}, {"name", "售前"}, {"scope", "shared"}}, {"cat_4", "group_work", "售前", 4}},
      {"private", {{"id", 5}, {"name", "我的"}, {"scope", "private"}}, {"cat_5", "group_personal", "我的", 5}},
      {"\"Private\" is not private", {{"id", 6}, {"name", "x"}, {"scope", "Private"}}, {"cat_6", "group_work", "x", 6}},
      {"no scope, no name", {{"id", 7}}, {"cat_7", "group_work", "", 7}},
      {"a scope that is no string", {{"id", 8}, {"scope", 1}}, {"cat_8", "group_work", "", 8}},
      {"no id", {{"name", "n"}, {"scope", "private"}}, {"cat_0", "group_personal", "n", std::nullopt}},
      {"a negative id", {{"id", -2}}, {"cat_-2", "group_work", "", -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(library::category_from_cloud(c.category), c.expected);
  }
}

TEST(LibraryPull, NothingIsComparedAcrossTheLists) {
  FakePanelServer server;
  // Both copies of id 1 count towards the total of 2, and category 99 is not among the categories
  // served below. Dropping either script as a duplicate or an orphan would break the sizes checked
  // further down.
  server.answer(page_path(1), {FakePanelServer::ok(page(json::array({{{"id", 1}, {"category_id", 99}}, {{"id", 1}}}), 2))});
  server.answer("/categories", {FakePanelServer::ok(json::array({{{"id", 4}}, {{"id", 4}}}))});
  const PullResult r = library::pull_library(server.request());
  ASSERT_TRUE(std::holds_alternative<LibraryLists>(r));
  const LibraryLists& lists = std::get<LibraryLists>(r);
  ASSERT_EQ(lists.templates.size(), 2u);
  // The script keeps its reference to a category that the pulled list does not hold.
  EXPECT_EQ(lists.templates[0].subCat, "cat_99");
  EXPECT_EQ(lists.templates[1].id, "srv_1");
  ASSERT_EQ(lists.sub_cats.size(), 2u);
  EXPECT_EQ(lists.sub_cats[1].id, "cat_4");
}

}  // namespace
