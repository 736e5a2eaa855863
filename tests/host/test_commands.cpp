// The page-command conventions: argument kinds, exact names, the first unreadable argument
// stopping the call, the bodies of set_snap, panel_flags, ui_ready and app_version, and open_url's
// checks.
#include <gtest/gtest.h>

#include "shell/commands.h"
#include "app/states.h"
#include "docking/panel_flags.h"
#include "webui/float_window.h"
#include "app/commands.h"
#include "shell/open_url.h"

namespace {

using nlohmann::json;

// Absent and null both read as no value with the reader still ok, so only ok() separates "not
// given" from "unreadable". The number has to be stored by the JSON parser as an integer and fit
// 32 bits: 5.0 and 1e3 are whole in value but parse as floating point, so they are refused.
TEST(CommandArgs, OptionalI32) {
  struct Case { const char* name; json args; bool ok; std::optional<int32_t> value; };
  const Case cases[] = {
      {"absent", json::object(), true, std::nullopt},
      {"null", {{"count", nullptr}}, true, std::nullopt},
      {"negative", {{"count", -4}}, true, -4},
      {"zero", {{"count", 0}}, true, 0},
      {"max", {{"count", 2147483647}}, true, 2147483647},
      {"min", {{"count", -2147483648LL}}, true, INT32_MIN},
      {"one past max", {{"count", 2147483648LL}}, false, std::nullopt},
      {"3000000000", json::parse(R"({"count":3000000000})"), false, std::nullopt},
      {"fraction", json::parse(R"({"count":2.5})"), false, std::nullopt},
      {"integral fraction", json::parse(R"({"count":5.0})"), false, std::nullopt},
      {"exponent", json::parse(R"({"count":1e3})"), false, std::nullopt},
      {"string form", {{"count", "3"}}, false, std::nullopt},
      {"boolean", {{"count", true}}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::ArgReader r("ai_generate", c.args);
    const auto v = r.optional_i32("count");
    EXPECT_EQ(r.ok(), c.ok);
    EXPECT_EQ(v, c.value);
    // Only the argument's name is looked for in the message, which leaves the rest of its wording
    // free to change.
    if (!c.ok) EXPECT_NE(r.error().find("count"), std::string::npos) << r.error();
  }
}

// Nothing is converted between kinds: the text "true" is a string and not a boolean, and the
// boolean true is not a string. An empty string counts as a given value, and keys are matched by
// case. Absent and null differ from a wrong kind only for the optional read.
TEST(CommandArgs, StringsAndBooleans) {
  struct Case { const char* name; json args; bool string_ok; bool opt_ok; bool bool_ok; };
  const Case cases[] = {
      {"empty string", {{"v", ""}}, true, true, false},
      {"text", {{"v", "你好"}}, true, true, false},
      {"absent", json::object(), false, true, false},
      {"null", {{"v", nullptr}}, false, true, false},
      {"number", {{"v", 1}}, false, false, false},
      {"true", {{"v", true}}, false, false, true},
      {"false", {{"v", false}}, false, false, true},
      {"string true", {{"v", "true"}}, true, true, false},
      {"array", {{"v", json::array()}}, false, false, false},
      {"object", {{"v", json::object()}}, false, false, false},
      {"key differs in case", {{"V", "x"}}, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each accessor gets a reader of its own, because a failed read makes the later reads of the
    // same reader return nothing.
    shell::ArgReader s("c", c.args);
    const std::string copied = s.string("v");
    EXPECT_EQ(s.ok(), c.string_ok);
    shell::ArgReader p("c", c.args);
    // This also holds in the failing rows, where both forms give an empty text. The text read in
    // place comes from c.args, which outlives the reader.
    EXPECT_EQ(p.string_in_place("v"), copied) << "the same text, read in place";
    EXPECT_EQ(p.ok(), c.string_ok);
    shell::ArgReader o("c", c.args);
    (void)o.optional_string("v");
    EXPECT_EQ(o.ok(), c.opt_ok);
    shell::ArgReader b("c", c.args);
    (void)b.boolean("v");
    EXPECT_EQ(b.ok(), c.bool_ok);
  }
}

TEST(CommandArgs, FirstUnreadableArgumentStopsTheRest) {
  // "text" is a valid string here, so an empty result for it can only come from the earlier
  // failure on "prompt".
  const json args = {{"prompt", 5}, {"text", "t"}};
  shell::ArgReader r("ai_custom", args);
  (void)r.string("prompt");
  EXPECT_EQ(r.string("text"), "") << "read after a failure gives nothing";
  EXPECT_FALSE(r.ok());
  // The error stays that of the first failure; the second read neither replaces it nor adds its
  // own name.
  EXPECT_NE(r.error().find("prompt"), std::string::npos);
  EXPECT_EQ(r.error().find("text"), std::string::npos);
}

// Runs commands through the program's own command table against states made fresh for each test.
// ctx holds a plain pointer to states, so the two have to live in the same object.
struct Table : ::testing::Test {
  shell::ManagedStates states;
  shell::CommandContext ctx;
  void SetUp() override {
    states.manage(std::make_shared<docking::SnapState>());
    states.manage(std::make_shared<docking::TopmostState>());
    ctx.states = &states;
    // This flag is a global and outlives a test, unlike the states above, so it is put back before
    // each one.
    webui::UI_READY = false;
  }
  // No value means that no command has this name. A command that was found but refused its
  // arguments still gives a reply, with resolved false.
  std::optional<shell::PageReply> call(std::string name, json args = json::object()) {
    return shell::dispatch_in(app::app_command_rows(), ctx, shell::PageCall{std::move(name), std::move(args), "float"});
  }
};

TEST_F(Table, NamesMatchExactly) {
  // The names differ from real ones by case, by a space at either end, by a missing or an extra
  // letter, or by being a mere prefix. The valid "enabled" argument is passed so that a loose
  // match on set_snap could run and would show as a reply.
  for (const char* name : {"Set_snap", "set_snap ", " set_snap", "set_sna", "set_snapx", "SET_SNAP", "",
                           "ui", "app_version_and_more_than_22"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(name, {{"enabled", true}}), std::nullopt);
  }
  EXPECT_NE(call("app_version"), std::nullopt);
}

TEST_F(Table, SetSnap) {
  // A reference into the managed state, so each check below sees what the last call did without
  // fetching the state again.
  auto& snap = states.get<docking::SnapState>()->value;
  auto r = call("set_snap", {{"enabled", false}, {"extra", "ignored"}});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->resolved);
  // A command with nothing to return resolves with JSON null; arguments it does not know, such as
  // "extra", do not make it fail.
  EXPECT_EQ(r->value, nullptr);
  EXPECT_FALSE(snap);

  // The flag is false by now, so accepting the text "true" as a boolean would flip it and be
  // caught below.
  auto bad = call("set_snap", {{"enabled", "true"}});
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->resolved);
  EXPECT_TRUE(bad->value.is_string()) << "a rejection carries the text itself";
  EXPECT_FALSE(snap) << "a rejected call changes nothing";

  auto missing = call("set_snap", {{"state", true}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->resolved) << "shell-supplied names are never read from the arguments";
}

TEST_F(Table, PanelFlagsGiveTheProgramsDockingAndPin) {
  auto& snap = states.get<docking::SnapState>()->value;
  auto& topmost = states.get<docking::TopmostState>()->value;
  struct Case { bool snap; bool topmost; };
  // All four combinations are tried, and the call passes the opposite of the real snap value, so a
  // reply that echoed its arguments would fail in every row.
  for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
    snap = c.snap;
    topmost = c.topmost;
    auto r = call("panel_flags", {{"snap", !c.snap}});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->resolved);
    EXPECT_EQ(r->value, json({{"snap", c.snap}, {"topmost", c.topmost}})) << "arguments are not read";
  }
  // The last row left snap true, so this call makes a real change for panel_flags to report.
  ASSERT_TRUE(call("set_snap", {{"enabled", false}}));
  EXPECT_EQ(call("panel_flags")->value["snap"], false) << "a page rebuilt after set_snap sees it";
}

TEST_F(Table, UiReadyAndVersion) {
  // The second round checks that a repeated ui_ready still resolves and leaves the flag set.
  for (int i = 0; i < 2; ++i) {
    auto r = call("ui_ready");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->resolved);
    EXPECT_TRUE(webui::UI_READY);
  }
  auto v = call("app_version", {{"unrelated", 1}});
  ASSERT_TRUE(v);
  // The version is compared as a literal, so this line has to change together with the version the
  // command answers.
  EXPECT_EQ(v->value, "1.0.7");
}

TEST(OpenUrl, Checks) {
  struct Case { const char* name; std::string url; bool ok; std::string result; };
  // Both messages are compared whole, so rewording them in the program means changing them here
  // too.
  const std::string scheme = "只支持 http/https 链接";
  const std::string bad = "链接包含非法字符";
  const Case cases[] = {
      {"https", "https://example.com/a?b=1", true, "https://example.com/a?b=1"},
      {"trimmed, capitals kept", "  HTTPS://Example.com/X \t", true, "HTTPS://Example.com/X"},
      {"ideographic spaces trimmed", "\u3000http://a.b\u3000", true, "http://a.b"},
      {"bare scheme", "http://", true, "http://"},
      {"ftp", "ftp://example.com", false, scheme},
      {"no scheme", "example.com", false, scheme},
      {"one slash", "http:/example.com", false, scheme},
      {"javascript", "javascript:alert(1)", false, scheme},
      {"inner space", "http://a b", false, bad},
      {"inner tab", "http://a\tb", false, bad},
      {"no-break space", "http://a\u00a0b", false, bad},
      {"double quote", "http://a\"b", false, bad},
      {"single quote", "http://a'b", false, bad},
      {"quote breaking out of the argument", "https://x.cn/\" & calc", false, bad},
      {"NUL", std::string("http://a\0b", 10), false, bad},
      {"other characters pass", "https://例子.中国/路径?q=话术&x=<>|^", true, "https://例子.中国/路径?q=话术&x=<>|^"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = shell::check_url(c.url);
    EXPECT_EQ(r.ok, c.ok);
    // One field carries either the trimmed link or the error text, and ok tells which.
    EXPECT_EQ(r.link_or_error, c.result);
  }
}

}  // namespace
