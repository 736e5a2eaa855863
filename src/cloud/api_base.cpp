// Choosing and normalising the server base address.
#include "cloud/api_base.h"

namespace cloud {

std::string api_base_from(std::optional<std::string_view> variable, std::string_view built_in) {
  std::string base(variable ? *variable : built_in);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string api_origin(std::string_view base) {
  std::string_view rest;
  std::string scheme;
  for (std::string_view prefix : {"http://", "https://"}) {
    if (base.size() < prefix.size()) continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = base[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) same = false;
    }
    if (same) {
      scheme = std::string(prefix);
      rest = base.substr(prefix.size());
      break;
    }
  }
  if (scheme.empty()) return {};
  // Without a delimiter this is npos, and substr then takes the whole rest.
  const size_t end = rest.find_first_of("/?#");
  std::string authority(rest.substr(0, end));
  // An "@" would mean user information before the host, which is not part of an origin.
  if (authority.empty() || authority.find('@') != std::string::npos) return {};
  for (char& c : authority) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                    c == '[' || c == ']';
    if (!ok) return {};
  }
  return scheme + authority;
}

}  // namespace cloud
