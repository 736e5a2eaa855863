// Base64 text (RFC 4648, standard alphabet, with padding).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vel {

std::string base64_encode(std::string_view bytes);
// nullopt unless the text is canonical base64: a multiple of four characters of the standard
// alphabet, padding only at the end, no white space, unused bits zero.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace vel
