// The account and the team members as read from the server's answers, the member requests'
// shapes, and the two fetches over canned answers.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "library/account.h"
#include "library/cloud_sync.h"
#include "library_fake_server.h"

namespace {

using library::AccountInfo;
using library::SubAccount;
using nlohmann::json;
using std::string;
using testing_support::FakePanelServer;

// Reading has no failure result: a member that is missing or of the wrong type becomes an empty
// string, and data without a user object gives a default AccountInfo. The admin flag is true for
// exactly "owner" and "admin", compared with case, so "Owner" keeps its role text but gets no
// admin flag.
TEST(LibraryAccount, TheUserAndItsRole) {
  struct Case {
    const char* why;
    json data;
    AccountInfo expected;
  };
  const Case cases[] = {
      {"owner", {{"user", {{"phone", "13800000000"}, {"name", "小李"}, {"role", "owner"}, {"id", 1}}}},
       {"13800000000", "小李", "owner", true}},
      {"admin", {{"user", {{"role", "admin"}}}}, {"", "", "admin", true}},
      {"Owner is not owner", {{"user", {{"role", "Owner"}}}}, {"", "", "Owner", false}},
      {"member", {{"user", {{"role", "member"}, {"phone", "1"}}}}, {"1", "", "member", false}},
      {"members of other types are empty", {{"user", {{"phone", 138}, {"name", nullptr}, {"role", json::array()}}}},
       {"", "", "", false}},
      {"no user", {{"phone", "13800000000"}}, {}},
      {"a user that is no object", {{"user", "owner"}}, {}},
      {"data that is no object", json::array({1}), {}},
      {"null data", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(library::read_account_info(c.data), c.expected);
  }
}

// Members are read only from an array under "subaccounts". Each element gives one entry in the
// same position, even when it is no object, so a broken element does not shift or shorten the
// list.
TEST(LibraryAccount, TeamMembers) {
  struct Case {
    const char* why;
    json data;
    std::vector<SubAccount> expected;
  };
  // The created_at member has no counterpart in the expected SubAccount, so this also shows that
  // extra members do no harm.
  const json full = {{"id", 12}, {"account_code", "1002"}, {"name", "小王"}, {"status", "active"}, {"created_at", "x"}};
  // Mind the braces when adding rows: nlohmann::json turns a list made only of pairs that start
  // with a string into an object, and other lists into an array. So {{"id", 1}} is one object, as
  // the row without an array needs, while one more pair of braces gives an array holding that
  // object.
  const Case cases[] = {
      {"every member", {{"subaccounts", {full}}, {"max", 50}}, {{12, "1002", "小王", "active"}}},
      {"a bare array is no list of members", json::array({full}), {}},
      {"ids that are not 64-bit integers become 0",
       {{"subaccounts", {{{"id", "12"}}, {{"id", 12.5}}, {{"id", 9223372036854775808ull}}, {{"id", -7}}}}},
       {{0, "", "", "active"}, {0, "", "", "active"}, {0, "", "", "active"}, {-7, "", "", "active"}}},
      {"status: absent is enabled, \"\" and \"disabled\" are kept",
       {{"subaccounts", {{{"id", 1}}, {{"id", 2}, {"status", ""}}, {{"id", 3}, {"status", "disabled"}}, {{"id", 4}, {"status", 1}}}}},
       {{1, "", "", "active"}, {2, "", "", ""}, {3, "", "", "disabled"}, {4, "", "", "active"}}},
      {"elements that are no object give defaults, in place",
       {{"subaccounts", {1, "x", nullptr, full}}},
       {{}, {}, {}, {12, "1002", "小王", "active"}}},
      {"a list that is no array", {{"subaccounts", {{"id", 1}}}}, {}},
      {"no list", {{"max", 50}}, {}},
      {"null data", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(library::read_sub_accounts(c.data), c.expected);
  }
}

TEST(LibraryAccount, MemberRequests) {
  // The password goes out exactly as typed, outer spaces included, and an empty name is still sent
  // as a member.
  EXPECT_EQ(library::sub_account_body("", "  abcdef  ").dump(), R"({"accounts":[{"name":"","password":"  abcdef  "}]})");
  EXPECT_EQ(library::sub_account_path(-5), "/auth/subaccounts/-5");
  // INT64_MIN has no positive counterpart in 64 bits, so building the path by negating the id
  // would overflow.
  EXPECT_EQ(library::sub_account_path(INT64_MIN), "/auth/subaccounts/-9223372036854775808");
}

// Each path has two canned answers, a success and then a failure, and the calls below take them in
// that order, so swapping two fetches would change what they see.
TEST(LibraryAccount, FetchesOverTheRequest) {
  FakePanelServer server;
  server.answer("/auth/me", {FakePanelServer::ok({{"user", {{"role", "owner"}}}}), FakePanelServer::fail("登录已过期，请重新登录")});
  server.answer("/auth/subaccounts", {FakePanelServer::ok({{"subaccounts", {{{"id", 3}}}}}), FakePanelServer::fail("x")});

  const auto first = library::fetch_account_info(server.request());
  // The result holds either the account message or the error text, and std::get throws on the
  // wrong one, so the kind is checked first.
  ASSERT_TRUE(std::holds_alternative<library::PanelMsg::Account>(first));
  EXPECT_TRUE(std::get<library::PanelMsg::Account>(first).info.admin);
  const auto second = library::fetch_account_info(server.request());
  ASSERT_TRUE(std::holds_alternative<string>(second));
  EXPECT_EQ(std::get<string>(second), "登录已过期，请重新登录");

  EXPECT_EQ(library::fetch_sub_accounts(server.request()).list, (std::vector<SubAccount>{{3, "", "", "active"}}));
  // Unlike the account fetch, this one returns no error text here: a failed request looks the same
  // as a team without members.
  EXPECT_TRUE(library::fetch_sub_accounts(server.request()).list.empty()) << "a failed request empties the list";
  for (const auto& s : server.seen) {
    EXPECT_EQ(s.method, "GET");
    EXPECT_FALSE(s.body);
  }
}

}  // namespace
