// The logged-in user and the team members as the native panel keeps them, read from the server's
// answers, and the shapes of the team-member requests. Plain data, no network here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace library {

// The logged-in user ("user" of GET /auth/me).
struct AccountInfo {
  std::string phone;
  std::string name;
  std::string role;
  bool admin = false;  // role is exactly "owner" or "admin"

  bool operator==(const AccountInfo&) const = default;
};

// One team member.
struct SubAccount {
  int64_t id = 0;
  std::string account_code;       // the member code it logs in with
  std::string name;               // nickname
  std::string status = "active";  // "active" is enabled; any other text, "" included, disabled

  bool operator==(const SubAccount&) const = default;
};

// The account in the `data` of GET /auth/me: each text member of "user" when it is a JSON
// string, else empty; an answer without a "user" object gives the defaults.
AccountInfo read_account_info(const nlohmann::json& data);

// The members in the `data` of GET /auth/subaccounts: its "subaccounts" array; anything else,
// a bare array as `data` included, is no member. Every element gives one record in order, a
// non-object one the defaults.
std::vector<SubAccount> read_sub_accounts(const nlohmann::json& data);

// The creation body {"accounts":[{"name","password"}]}, both texts exactly as given.
nlohmann::json sub_account_body(const std::string& name, const std::string& password);
// "/auth/subaccounts/" and the id in decimal, a negative one with its minus sign.
std::string sub_account_path(int64_t id);

}  // namespace library
