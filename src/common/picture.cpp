// PNG decoding through stb_image (kept private to this file) and the premultiplied BGRA form.
#include "common/picture.h"

#include <climits>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vel {

std::optional<Picture> decode_png(std::string_view bytes, std::string& error) {
  // stb_image takes the length as an int, so a larger size is refused here, before the cast below
  // could change it.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) {
    error = bytes.empty() ? "no picture data" : "picture data too large";
    return std::nullopt;
  }
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so a grey or opaque picture
  // also comes back as RGBA; `channels` only receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = reason && *reason ? reason : "corrupt or truncated picture data";
    return std::nullopt;
  }
  Picture out;
  out.width = w;
  out.height = h;
  // Widened to size_t before multiplying, so the byte count is not computed in int. The vector
  // takes a copy, after which stb's buffer can be freed.
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return out;
}

std::vector<uint8_t> premultiplied_bgra(const Picture& picture) {
  std::vector<uint8_t> out(picture.rgba.size());
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const unsigned a = picture.rgba[i + 3];
    // Adding 127 before dividing rounds to nearest: colour 200 at alpha 128 gives 25727 / 255 =
    // 100. Alpha 255 leaves the colour unchanged and alpha 0 makes it 0.
    auto mul = [a](unsigned c) { return static_cast<uint8_t>((c * a + 127) / 255); };
    out[i + 0] = mul(picture.rgba[i + 2]);
    out[i + 1] = mul(picture.rgba[i + 1]);
    out[i + 2] = mul(picture.rgba[i + 0]);
    out[i + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

}  // namespace vel
