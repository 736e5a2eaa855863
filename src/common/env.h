// Environment variables as UTF-8 text.
#pragma once
#include <optional>
#include <string>

namespace vel {

// The variable's value; nullopt when it is absent or is not valid Unicode (an unpaired surrogate).
std::optional<std::string> env_utf8(const wchar_t* name);

}  // namespace vel
