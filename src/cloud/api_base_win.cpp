// The server base address from the process environment and the build's default.
#include "cloud/api_base.h"

#include <windows.h>

#include "common/text_win.h"

#ifndef VEL_DEFAULT_API
#error "VEL_DEFAULT_API comes from the build setting VELMARINTH_DEFAULT_API"
#endif

namespace cloud {

std::string_view built_in_api_base() { return VEL_DEFAULT_API; }

std::string api_base() {
  const auto value = vel::read_env(L"VELMARINTH_API");
  return api_base_from(value ? std::optional<std::string_view>(*value) : std::nullopt, built_in_api_base());
}

}  // namespace cloud
