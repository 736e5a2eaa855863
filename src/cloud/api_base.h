// The server base address: VELMARINTH_API when it holds text, else the built-in default, with
// every trailing "/" removed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// From the variable's value (none when absent or not Unicode text) and the built-in default.
// Nothing but trailing "/" is removed: white space and an empty value are kept.
std::string api_base_from(std::optional<std::string_view> variable, std::string_view built_in);

// Reads the variable on every call, so a change of the environment applies to the next request.
std::string api_base();
// The default compiled into the program.
std::string_view built_in_api_base();

// The origin ("http://host:port") of an http or https base address; empty for anything else.
std::string api_origin(std::string_view base);

}  // namespace cloud
