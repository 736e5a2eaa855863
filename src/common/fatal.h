// Fatal start-up errors: message and cause on standard error, exit code 101.
#pragma once
#include <string_view>

namespace vel {

[[noreturn]] void fatal(std::string_view message, std::string_view cause);

}  // namespace vel
