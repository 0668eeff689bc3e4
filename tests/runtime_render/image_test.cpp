// Built-in pictures and patterns, and the PNG round trip the screenshots use.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/render/image.h"

namespace tethered::render {
namespace {

TEST(Pictures, EveryIconHasAShapeOnTransparency) {
  for (std::string_view name : BuiltinIconNames()) {
    SCOPED_TRACE(name);
    const Image img = BuiltinIcon(name);
    ASSERT_FALSE(img.Empty());
    size_t solid = 0, clear = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4) {
      solid += img.rgba[i] > 250;
      clear += img.rgba[i] < 5;
    }
    const size_t n = img.rgba.size() / 4;
    EXPECT_GT(solid, n / 10);  // a shape, not a speck
    if (name != "loading") {
      EXPECT_GT(clear, n / 10);  // with room around it
    }
  }
  EXPECT_TRUE(BuiltinIcon("no such icon").Empty());
}

TEST(Pictures, PatternsAreOpaqueAndTile) {
  for (std::string_view name : BuiltinPatternNames()) {
    SCOPED_TRACE(name);
    const Image img = BuiltinPattern(name);
    ASSERT_EQ(img.width, 256);
    ASSERT_EQ(img.height, 256);
    for (size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 255);
  }
  // The road's lane line is at the same place at the bottom and top rows, so pieces join.
  const Image road = BuiltinPattern("road");
  const auto at = [&](int x, int y) { return road.rgba[(static_cast<size_t>(y) * 256 + x) * 4]; };
  EXPECT_GT(at(14, 0), 200);
  EXPECT_GT(at(14, 255), 200);
}

TEST(Pictures, PngRoundTripKeepsPixelsAndRowOrder) {
  const int w = 3, h = 2;
  // Top row red, bottom row blue, as a screenshot hands them over.
  std::vector<uint8_t> rgba = {255, 0, 0,   255, 255, 0, 0,   255, 255, 0, 0,   255,
                               0,   0, 255, 255, 0,   0, 255, 255, 0,   0, 255, 255};
  const auto path = std::filesystem::temp_directory_path() / "render-roundtrip.png";
  std::string err;
  ASSERT_TRUE(WritePng(path.string(), w, h, rgba, &err)) << err;
  const Image back = LoadImageFile(path.string(), &err);
  ASSERT_EQ(back.width, w);
  ASSERT_EQ(back.height, h);
  // Loaded images keep row 0 at the bottom, as GL samples them.
  EXPECT_EQ(back.rgba[2], 255);                // bottom row blue
  EXPECT_EQ(back.rgba[(w * 1) * 4 + 0], 255);  // top row red
  std::filesystem::remove(path);
  EXPECT_TRUE(LoadImageFile("/nonexistent/picture.png", &err).Empty());
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(WritePng("/nonexistent/dir/x.png", w, h, rgba, &err));
}

}  // namespace
}  // namespace tethered::render
