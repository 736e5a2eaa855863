// The program's page-command table held to the contract the page tests use
// (tests/contract/page_commands.json): the same names and nothing near them, every argument
// read by its kind with the rejection naming command and key, calls served from the windows
// that make them, and the results of the commands that can run here in their agreed shapes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "app/commands.h"
#include "wine/program_fixture.h"
#include "wine/session_app.h"

namespace {

using nlohmann::json;
using testing_support::SessionApp;

const json& contract() {
  static const json c = [] {
    std::ifstream in(std::filesystem::path(testing_support::windows_path(VEL_CONTRACT_PATH)), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
  }();
  return c;
}

std::string fill(std::string text, const std::string& name, const std::string& value) {
  const std::string mark = "{" + name + "}";
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

std::string argument_error(const std::string& command, const std::string& key, const std::string& why) {
  const json& e = contract()["argumentError"];
  return fill(fill(fill(e["format"].get<std::string>(), "command", command), "key", key), "why", why);
}

// Whether `value` fits a shape of the contract: "string", "boolean", "null", "string[]",
// unions with "|", "#Name" for a named shape, or an object of member shapes.
bool fits(const json& value, const json& shape) {
  if (shape.is_object()) {
    if (!value.is_object() || value.size() != shape.size()) return false;
    for (const auto& [key, member] : shape.items())
      if (!value.contains(key) || !fits(value[key], member)) return false;
    return true;
  }
  const std::string s = shape.get<std::string>();
  if (const auto bar = s.find('|'); bar != std::string::npos)
    return fits(value, s.substr(0, bar)) || fits(value, s.substr(bar + 1));
  if (s.starts_with("#")) return fits(value, contract()["shapes"][s.substr(1)]);
  if (s.ends_with("[]")) {
    if (!value.is_array()) return false;
    for (const auto& item : value)
      if (!fits(item, s.substr(0, s.size() - 2))) return false;
    return true;
  }
  if (s == "string") return value.is_string();
  if (s == "boolean") return value.is_boolean();
  if (s == "null") return value.is_null();
  if (s == "integer") return value.is_number_integer();
  ADD_FAILURE() << "unknown shape " << s;
  return false;
}

// A readable value of each kind, used for the arguments before the one under test.
json valid_value(const std::string& kind) {
  if (kind == "boolean") return false;
  return "";
}

// Values each kind refuses, with whether the refusal is for a missing member.
std::vector<std::pair<std::optional<json>, bool>> refused_values(const std::string& kind) {
  if (kind == "string") return {{std::nullopt, true}, {json(nullptr), false}, {json(5), false}, {json(true), false},
                                {json::array(), false}, {json::object(), false}};
  if (kind == "boolean") return {{std::nullopt, true}, {json("true"), false}, {json(1), false}, {json(nullptr), false}};
  if (kind == "optional string") return {{json(5), false}, {json(false), false}, {json::array({"a"}), false}};
  if (kind == "optional i32") return {{json(2.5), false}, {json(3000000000LL), false}, {json(-2147483649LL), false},
                                      {json("3"), false}, {json::parse("1e3"), false}, {json(true), false}};
  ADD_FAILURE() << "unknown kind " << kind;
  return {};
}

TEST(PageContract, TheTableHasTheContractsNamesAndNoOthers) {
  std::set<std::string> table;
  for (auto name : app::command_names()) EXPECT_TRUE(table.emplace(name).second) << "registered twice: " << name;
  std::set<std::string> agreed;
  for (const auto& c : contract()["commands"]) agreed.insert(c["name"].get<std::string>());
  EXPECT_EQ(table, agreed);

  SessionApp s;
  const std::string not_found = contract()["unknownCommand"].get<std::string>();
  for (const std::string& name : agreed) {
    std::string upper = name;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    for (const std::string& variant : {upper, name + " ", " " + name, name.substr(0, name.size() - 1)}) {
      SCOPED_TRACE(variant);
      const auto r = s.call(variant, json::object(), "float");
      EXPECT_FALSE(r.resolved);
      EXPECT_EQ(r.value, fill(not_found, "name", variant));
    }
  }
}

TEST(PageContract, EveryArgumentIsReadByItsKindFromEveryCallingWindow) {
  SessionApp s;
  for (const auto& command : contract()["commands"]) {
    const std::string name = command["name"];
    std::vector<std::string> windows = command["windows"].get<std::vector<std::string>>();
    if (windows.empty()) windows = {"float"};  // no page calls it; the program still serves it
    const auto& args = command["args"];
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string key = args[i]["key"];
      const std::string kind = args[i]["kind"];
      for (const auto& [value, missing] : refused_values(kind)) {
        json call = json::object();
        for (size_t j = 0; j < i; ++j) call[args[j]["key"].get<std::string>()] = valid_value(args[j]["kind"]);
        if (value) call[key] = *value;
        // Members behind the unreadable one are never read: give them values that would fail too.
        for (size_t j = i + 1; j < args.size(); ++j) call[args[j]["key"].get<std::string>()] = json::array();
        const std::string why = missing ? contract()["argumentError"]["missing"].get<std::string>()
                                        : contract()["argumentError"]["wrong"][kind].get<std::string>();
        for (const std::string& window : windows) {
          SCOPED_TRACE(name + " " + call.dump() + " from " + window);
          const auto r = s.call(name, call, window);
          EXPECT_FALSE(r.resolved);
          EXPECT_EQ(r.value, argument_error(name, key, why));
        }
      }
    }
  }
}

TEST(PageContract, CommandsKeptForOneWindowRefuseOthersBeforeReadingArguments) {
  SessionApp s;
  const std::string refusal = contract()["onlyFromRefusal"].get<std::string>();
  size_t kept = 0;
  for (const auto& command : contract()["commands"]) {
    if (!command.contains("onlyFrom")) continue;
    ++kept;
    const std::string name = command["name"];
    const std::string only = command["onlyFrom"];
    EXPECT_EQ(command["windows"], json::array({only})) << name;
    for (const std::string window : {"float", "", "login ", "Login"}) {
      for (const json& args : {json::object(), json::array()}) {
        SCOPED_TRACE(name + " from \"" + window + "\" with " + args.dump());
        const auto r = s.call(name, args, window);
        EXPECT_FALSE(r.resolved);
        EXPECT_EQ(r.value, refusal);
      }
    }
  }
  EXPECT_EQ(kept, 3u);
}

TEST(PageContract, ResultsHaveTheirAgreedShapes) {
  SessionApp s;
  // The commands whose bodies are safe to run in a test process, and arguments for them.
  const std::map<std::string, json> runnable = {
      {"app_version", json::object()},      {"api_base", json::object()},
      {"get_auth", {{"unrelated", 1}}},     {"storage_path", json::object()},
      {"debug_windows", json::object()},    {"login_boot_message", json::object()},
      {"set_snap", {{"enabled", true}}},      {"panel_flags", json::object()},
      {"storage_save", {{"contents", R"({"schema":3})"}}}, {"storage_load", json::object()},
      {"dev_log", {{"msg", "[float] contract check"}}},
      {"cred_clear", json::object()},
      {"cred_load", {{"phone", "13800000001"}, {"code", "1001"}, {"role", "owner"}}},
  };
  size_t checked = 0;
  for (const auto& command : contract()["commands"]) {
    const std::string name = command["name"];
    const auto it = runnable.find(name);
    if (it == runnable.end()) continue;
    std::vector<std::string> windows = command["windows"].get<std::vector<std::string>>();
    if (windows.empty()) windows = {"float", "login"};
    for (const std::string& window : windows) {
      SCOPED_TRACE(name + " from " + window);
      const auto r = s.call(name, it->second, window);
      ASSERT_TRUE(r.resolved) << r.value.dump();
      const json value = r.value_text.empty() ? r.value : json::parse(r.value_text);
      EXPECT_TRUE(fits(value, command["result"])) << value.dump() << " against " << command["result"].dump();
      ++checked;
    }
  }
  EXPECT_GE(checked, runnable.size());
  // A logged-in session and a rejected body keep to the contract too.
  ASSERT_TRUE(s.call("login_success", {{"token", "tok"}, {"user", R"({"phone":"13800000001"})"}}, "login").resolved);
  EXPECT_TRUE(fits(s.call("get_auth").value, "#Auth"));
  const auto refused = s.call("open_url", {{"url", "ftp://example.com"}});
  EXPECT_FALSE(refused.resolved);
  EXPECT_TRUE(refused.value.is_string());
  s.call("logout");
}

}  // namespace
