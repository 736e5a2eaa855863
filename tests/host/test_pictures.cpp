// The pictures compiled into the program decode to their sizes, and the layered window's
// premultiplied form.
#include <gtest/gtest.h>

#include <string>

#include "ball/ball_gesture.h"
#include "common/picture.h"
#include "config/assets.h"

// Generated from the picture files when the build is configured.
namespace app { std::string_view tray_picture_png(); }
namespace ball { std::string_view ball_picture_png(); }

namespace {

TEST(Pictures, BuiltInPicturesDecodeToTheirSizes) {
  struct Case { const char* name; std::string_view bytes; int width, height; };
  const Case cases[] = {
      {"tray", app::tray_picture_png(), 32, 32},
      {"ball", ball::ball_picture_png(), ball::kBallWidth, ball::kBallHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto p = vel::decode_png(c.bytes, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    EXPECT_EQ(p->rgba.size(), static_cast<size_t>(c.width * c.height * 4));
  }
}

TEST(Pictures, TheBallIsOpaqueToItsCorners) {
  // A pixel the layered window shows transparent lets clicks through to the window behind.
  std::string error;
  auto p = vel::decode_png(ball::ball_picture_png(), error);
  ASSERT_TRUE(p) << error;
  int see_through = 0;
  for (size_t i = 3; i < p->rgba.size(); i += 4) see_through += p->rgba[i] != 255;
  EXPECT_EQ(see_through, 0);
}

TEST(Pictures, TheTrayHasAPictureOfItsOwn) {
  for (const config::Asset& asset : config::embedded_assets()) {
    SCOPED_TRACE(std::string(asset.path));
    EXPECT_NE(asset.body, app::tray_picture_png());
  }
  std::string error;
  auto p = vel::decode_png(app::tray_picture_png(), error);
  ASSERT_TRUE(p) << error;
  bool transparent = false;
  for (size_t i = 3; i < p->rgba.size(); i += 4) transparent |= p->rgba[i] == 0;
  EXPECT_TRUE(transparent) << "the notification area shows through its corners";
}

TEST(Pictures, UndecodableBytesGiveTheReason) {
  const std::string png = std::string(app::tray_picture_png());
  const std::string cases[] = {"", "not a picture", png.substr(0, 60), "\x89PNG\r\n\x1a\n"};
  for (const auto& bytes : cases) {
    std::string error;
    EXPECT_FALSE(vel::decode_png(bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(Pictures, PremultipliedBgra) {
  vel::Picture p{4, 1, {10, 20, 30, 255,    // opaque: only the order changes
                        200, 100, 50, 0,    // transparent: black
                        255, 128, 1, 128,   // half: rounded products
                        90, 60, 30, 51}};
  const std::vector<uint8_t> want{30, 20, 10, 255, 0, 0, 0, 0, 1, 64, 128, 128, 6, 12, 18, 51};
  EXPECT_EQ(vel::premultiplied_bgra(p), want);
}

}  // namespace
