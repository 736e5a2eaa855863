// Pictures compiled into the program: PNG bytes decoded to RGBA, and the premultiplied BGRA form
// that layered windows take.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // red, green, blue, alpha per pixel; rows top to bottom, no padding
};

// The decoded picture, or nullopt with the decoder's reason in `error`.
std::optional<Picture> decode_png(std::string_view bytes, std::string& error);

// Blue-green-red-alpha with each colour multiplied by its alpha (rounded), same pixel order.
std::vector<uint8_t> premultiplied_bgra(const Picture& picture);

}  // namespace vel
