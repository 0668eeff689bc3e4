// Text decoding and layout with the bundled font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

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
    ASSERT_TRUE(font.LoadAsset("fonts/DejaVuSans.ttf", &err)) << err;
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

TEST_F(Layout, AFullAtlasGrowsAndStartsOver) {
  const int first = font.AtlasSize();
  const uint64_t generation = font.Generation();
  // Cyrillic and Greek letters, one after another, until the atlas has had to start over.
  uint32_t cp = 0x400;
  while (font.Generation() == generation && cp < 0x530) font.Get(cp++);
  ASSERT_NE(font.Generation(), generation) << "a few hundred glyphs never filled the atlas";
  EXPECT_EQ(font.AtlasSize(), first * 2);
  EXPECT_EQ(font.Atlas().size(), static_cast<size_t>(first) * first * 4);
  // The glyph that did not fit lives in the new atlas, and older ones are baked again on asking.
  const Font::Glyph& last = font.Get(cp - 1);
  EXPECT_TRUE(last.inAtlas);
  EXPECT_LE(last.u1, 1.0f);
  EXPECT_TRUE(font.Get('A').inAtlas);
}

TEST_F(Layout, ShrinksToFitItsBoxInsteadOfSpilling) {
  struct Case {
    const char* name;
    const char* text;
    float size;
    Rect box;
    bool shrinks;   // comes out smaller than asked
    size_t lines;   // lines it is laid out on
    float atLeast;  // of the size asked for
  };
  const Case cases[] = {
      {"fits as it is", "PLAY", 40, {100, 100, 400, 80}, false, 1, 1},
      {"caption a little too wide stays on one line",
       "MORE GAMES",
       56,
       {0, 0, 300, 100},
       true,
       1,
       0.7f},
      {"long name shrinks a lot, never wraps", "Samborginee", 84, {0, 0, 200, 110}, true, 1, 0},
      {"own lines shrink to the box's height",
       "WATCH VIDEO\n+200",
       60,
       {0, 0, 600, 90},
       true,
       2,
       0},
      {"paragraph in a tall box wraps at spaces",
       "Finish the level before this one to unlock it and earn coins",
       48,
       {0, 0, 500, 400},
       true,
       3,
       0.7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float px = FitTextSize(font, c.text, c.size, c.box);
    if (c.shrinks)
      EXPECT_LT(px, c.size);
    else
      EXPECT_FLOAT_EQ(px, c.size);
    EXPECT_GE(px, c.size * c.atLeast);
    const auto glyphs = LayoutText(font, c.text, px, c.box, TextAlign::Center);
    ASSERT_FALSE(glyphs.empty());
    // Glyph quads carry a see-through margin for the outline around the ink.
    const float margin = Font::kPadding * px / Font::kBakeSize + 1;
    const Extent e = Of(glyphs);
    EXPECT_GE(e.x0, c.box.x - margin);
    EXPECT_LE(e.x1, c.box.x + c.box.w + margin);
    EXPECT_GE(e.y0, c.box.y - margin);
    EXPECT_LE(e.y1, c.box.y + c.box.h + margin);
    // Lines counted by distinct baselines (glyph bottoms of capitals and digits line up).
    std::vector<float> tops;
    for (const auto& g : glyphs)
      if (std::none_of(tops.begin(), tops.end(),
                       [&](float t) { return std::abs(t - g.y1) < px * 0.5f; }))
        tops.push_back(g.y1);
    EXPECT_EQ(tops.size(), c.lines);
  }
}

TEST_F(Layout, NothingToFitInAnEmptyBox) {
  EXPECT_EQ(FitTextSize(font, "PLAY", 40, {0, 0, 0, 80}), 0);
  EXPECT_EQ(FitTextSize(font, "PLAY", 0, {0, 0, 400, 80}), 0);
  EXPECT_FLOAT_EQ(FitTextSize(font, "", 40, {0, 0, 400, 80}), 40);
}

}  // namespace
}  // namespace tethered::render

namespace tethered::render {
namespace {

std::vector<unsigned char> FontBytes() {
  Asset a = ReadAsset("fonts/DejaVuSans.ttf");
  return a ? std::vector<unsigned char>(a.bytes.begin(), a.bytes.end())
           : std::vector<unsigned char>{};
}

// Glyphs and kerning of a loaded font, the way the renderer reaches into it.
void Use(Font& font) {
  for (uint32_t c : DecodeUtf8("Tethered AVWA 0123 \xC3\x84\xC3\x89 \xE2\x82\xAC?")) font.Get(c);
  font.Kerning('A', 'V');
  font.Kerning('T', 'e');
}

// A font cut short or damaged is refused with its name and the table at fault, or loads and
// draws; it is never read out of bounds (the sanitizer build watches every read).
TEST(FontCheck, TruncatedOrDamagedFontsAreRefusedOrSafe) {
  const std::vector<unsigned char> good = FontBytes();
  ASSERT_GT(good.size(), 100000u);
  for (size_t length : {size_t{0}, size_t{11}, size_t{40}, size_t{400}, good.size() / 3,
                        good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(length);
    Font font;
    std::string error;
    EXPECT_FALSE(font.LoadBytes({good.begin(), good.begin() + length}, "cut.ttf", &error));
    EXPECT_NE(error.find("cut.ttf"), std::string::npos) << error;
    EXPECT_FALSE(font.Loaded());
  }
  std::mt19937 rng(9);
  int refused = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<unsigned char> bytes = good;
    // Mostly the directory and the small tables near the front, where the offsets live.
    std::uniform_int_distribution<size_t> where(0, round % 3 ? 4096 : bytes.size() - 1);
    for (int k = 0; k < 1 + round % 6; ++k) bytes[where(rng)] ^= static_cast<unsigned char>(rng());
    Font font;
    std::string error;
    if (!font.LoadBytes(bytes, "noisy.ttf", &error)) {
      ++refused;
      EXPECT_NE(error.find("noisy.ttf"), std::string::npos);
      continue;
    }
    Use(font);
  }
  EXPECT_GT(refused, 0);
  Font font;
  std::string error;
  ASSERT_TRUE(font.LoadBytes(good, "good.ttf", &error)) << error;
  EXPECT_TRUE(font.LoadNote().empty());
  Use(font);
}

}  // namespace
}  // namespace tethered::render
