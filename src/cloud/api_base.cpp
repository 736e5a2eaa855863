// Choosing and normalising the server base address.
#include "cloud/api_base.h"

namespace cloud {

std::string api_base_from(std::optional<std::string_view> variable, std::string_view built_in) {
  std::string base(variable ? *variable : built_in);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace cloud
