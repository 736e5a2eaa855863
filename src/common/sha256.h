// SHA-256 (FIPS 180-4) of a byte string.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel {

std::array<uint8_t, 32> sha256(std::string_view bytes);
// 64 lowercase hexadecimal digits, two per digest byte, high digit first.
std::string sha256_hex(std::string_view bytes);

}  // namespace vel
