// Full Unicode lower-casing for the panel's search: the multi-character mappings and the
// final-sigma rule, from a table of our own (the system's mapping is one character to one).
#pragma once
#include <string>
#include <string_view>

namespace library {

// The Unicode default lower case of UTF-8 text ("İ" becomes "i̇"; a capital sigma at the end of
// a word becomes "ς", elsewhere "σ"). A byte that is not part of valid UTF-8 is kept as it is.
std::string lower_case(std::string_view text);
// The same, appended to `out`: a caller folding many texts keeps one buffer.
void append_lower_case(std::string& out, std::string_view text);

}  // namespace library
