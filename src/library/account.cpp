// Reading the account and the team members out of the server's answers.
#include "library/account.h"

#include "common/json_text.h"

namespace library {

namespace {

using nlohmann::json;

// Turns parsed JSON into plain records and builds the path and body of team-member requests. The
// readers check the type at each level before going deeper, so a missing or mistyped part leaves
// defaults instead of throwing.
std::string text_member(const json& object, const char* key, std::string fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

SubAccount sub_account_of(const json& element) {
  SubAccount member;
  if (!element.is_object()) return member;
  // A missing id and one that json_int64 gives no value for both end as 0.
  if (const auto it = element.find("id"); it != element.end()) member.id = vel::json_int64(*it).value_or(0);
  member.account_code = text_member(element, "account_code", "");
  member.name = text_member(element, "name", "");
  // A missing or non-text status counts as enabled, while an empty string is kept as it came.
  member.status = text_member(element, "status", "active");
  return member;
}

}  // namespace

AccountInfo read_account_info(const json& data) {
  AccountInfo info;
  if (!data.is_object()) return info;
  const auto user = data.find("user");
  if (user == data.end() || !user->is_object()) return info;
  info.phone = text_member(*user, "phone", "");
  info.name = text_member(*user, "name", "");
  info.role = text_member(*user, "role", "");
  // The comparison is case-sensitive: "Owner" is no admin.
  info.admin = info.role == "owner" || info.role == "admin";
  return info;
}

std::vector<SubAccount> read_sub_accounts(const json& data) {
  std::vector<SubAccount> members;
  if (!data.is_object()) return members;
  const auto list = data.find("subaccounts");
  if (list == data.end() || !list->is_array()) return members;
  members.reserve(list->size());
  for (const json& element : *list) members.push_back(sub_account_of(element));
  return members;
}

json sub_account_body(const std::string& name, const std::string& password) {
  // The library reads a brace list of string-keyed pairs as an object; the explicit array call
  // keeps the single member inside a list.
  return {{"accounts", json::array({{{"name", name}, {"password", password}}})}};
}

std::string sub_account_path(int64_t id) { return "/auth/subaccounts/" + std::to_string(id); }

}  // namespace library
