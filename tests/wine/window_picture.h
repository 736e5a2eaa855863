// Pictures of a window's client area as the window's own surface holds it (so another window in
// front does not hide it), or of any bitmap, written as PNG files for a person to look at; in
// the tests, into the build's artifacts folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "common/handle_win.h"

namespace testing_support {

// A width × height bitmap read through `dc`, a device context compatible with it, as a PNG file.
inline bool write_bitmap_png(HDC dc, HBITMAP bitmap, int width, int height, const std::string& path) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  if (!GetDIBits(dc, bitmap, 0, height, bgra.data(), &bmi, DIB_RGB_COLORS)) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    rgb[i * 3] = bgra[i * 4 + 2];
    rgb[i * 3 + 1] = bgra[i * 4 + 1];
    rgb[i * 3 + 2] = bgra[i * 4];
  }
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

// A width × height area of the device context `source` from (x, y), as a PNG file.
inline bool save_dc_picture(HDC source, int x, int y, int width, int height, const std::string& path) {
  if (!source || width <= 0 || height <= 0) return false;
  const vel::UniqueDc copy(CreateCompatibleDC(source));
  const vel::UniqueGdi<HBITMAP> bitmap(CreateCompatibleBitmap(source, width, height));
  if (!copy || !bitmap) return false;
  HGDIOBJ old = SelectObject(copy.get(), bitmap.get());
  const bool copied = BitBlt(copy.get(), 0, 0, width, height, source, x, y, SRCCOPY) != 0;
  SelectObject(copy.get(), old);
  return copied && write_bitmap_png(copy.get(), bitmap.get(), width, height, path);
}

// The device context of a window's client area (of the whole screen for null) while alive.
struct WindowDc {
  HWND window;
  HDC dc = GetDC(window);
  ~WindowDc() { ReleaseDC(window, dc); }
};

// The window's client area into `path`; false when it could not be had.
inline bool save_window_picture(HWND window, const std::string& path) {
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  const WindowDc source{window};
  return save_dc_picture(source.dc, 0, 0, client.right, client.bottom, path);
}

// What the screen shows in `area` (screen pixels), every window on it, into `path`.
inline bool save_screen_picture(const RECT& area, const std::string& path) {
  const WindowDc screen{nullptr};
  return save_dc_picture(screen.dc, area.left, area.top, area.right - area.left, area.bottom - area.top, path);
}

#ifdef VEL_ARTIFACTS_DIR
// build/artifacts/<name>, next to the screenshot suite's pictures; the folder is made.
inline std::string artifact_path(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(VEL_ARTIFACTS_DIR);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return (folder / name).string();
}
#endif

}  // namespace testing_support
