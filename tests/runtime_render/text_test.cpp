// Text decoding and layout with the bundled font.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets.h"
#include "runtime/render/font.h"

namespace tethered::render {
namespace {

TEST(Utf8, DecodesAndReplacesBadBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"ascii", "Go", {'G', 'o'}},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"four bytes", "\xF0\x9F\x9A\x97", {0x1F697}},
      {"stray continuation", "a\x80z", {'a', 0xFFFD, 'z'}},
      {"cut short", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8(c.text), c.expected);
  }
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(font.Load(AssetPath("fonts/DejaVuSans.ttf").string(), &err)) << err;
  }
  Font font;
};

struct Extent {
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
};
Extent Of(const std::vector<PlacedGlyph>& g) {
  Extent e;
  for (const auto& q : g) {
    e.x0 = std::min(e.x0, q.x0), e.x1 = std::max(e.x1, q.x1);
    e.y0 = std::min(e.y0, q.y0), e.y1 = std::max(e.y1, q.y1);
  }
  return e;
}

TEST_F(Layout, AlignsInsideTheBox) {
  const Rect box{100, 100, 400, 80};
  const Extent left = Of(LayoutText(font, "PLAY", 40, box, TextAlign::Left));
  const Extent centre = Of(LayoutText(font, "PLAY", 40, box, TextAlign::Center));
  const Extent right = Of(LayoutText(font, "PLAY", 40, box, TextAlign::Right));
  EXPECT_NEAR(left.x0, box.x, 6);
  EXPECT_NEAR(right.x1, box.x + box.w, 8);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2, box.x + box.w / 2, 4);
  // Capitals centred vertically (the font's ascent and descent are not equal, so allow some).
  EXPECT_NEAR((centre.y0 + centre.y1) / 2, box.y + box.h / 2, 8);
  EXPECT_GT(centre.x1 - centre.x0, 60);  // four capitals at 40 px
}

TEST_F(Layout, WrapsAtSpacesAndNewlines) {
  const Rect narrow{0, 0, 200, 300};  // each word fits, no two do
  const auto wrapped =
      LayoutText(font, "Skyways International Circuit", 30, narrow, TextAlign::Left);
  const Extent e = Of(wrapped);
  EXPECT_LE(e.x1, narrow.w + 4);
  EXPECT_GT(e.y1 - e.y0, 2.5f * 30);  // three lines at least
  const Extent two = Of(LayoutText(font, "A\nB", 30, {0, 0, 500, 300}, TextAlign::Left));
  EXPECT_GT(two.y1 - two.y0, 1.5f * 30);
  EXPECT_TRUE(LayoutText(font, " ", 30, narrow, TextAlign::Left).empty());
}

TEST_F(Layout, GlyphsLandInTheAtlas) {
  const auto g = LayoutText(font, "Coins 250", 48, {0, 0, 600, 100}, TextAlign::Center);
  ASSERT_EQ(g.size(), 8u);  // the space has no bitmap
  EXPECT_TRUE(font.Dirty());
  size_t inked = 0;
  for (uint8_t v : font.Atlas()) inked += v > 128;
  EXPECT_GT(inked, 500u);
}

}  // namespace
}  // namespace tethered::render
