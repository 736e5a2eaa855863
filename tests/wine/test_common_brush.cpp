// The process's white brush on real GDI: one solid white brush, the same for every caller.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/white_brush_win.h"

namespace {

TEST(WhiteBrush, OneSolidWhiteBrushForEveryThread) {
  // First use from several threads at once: still one brush.
  std::vector<HBRUSH> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = vel::white_brush(); });
  for (auto& t : threads) t.join();
  const HBRUSH brush = vel::white_brush();
  ASSERT_NE(brush, nullptr);
  for (HBRUSH b : seen) EXPECT_EQ(b, brush);
  EXPECT_NE(brush, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) << "a brush of its own, not the stock one";

  LOGBRUSH info{};
  ASSERT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(info.lbColor, RGB(0xFF, 0xFF, 0xFF));

  // It paints white, and stays usable after painting.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, 4, 4};
  ASSERT_NE(FillRect(dc, &all, brush), 0);
  EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, RGB(0xFF, 0xFF, 0xFF));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_EQ(GetObjectW(vel::white_brush(), sizeof(info), &info), static_cast<int>(sizeof(info)));
}

}  // namespace
