/*
 * Turns TrueType bytes into screen quads: a font is checked and opened, glyphs are baked into a
 * distance-field atlas when text first asks for them, and strings are decoded, wrapped, measured
 * and placed. Measuring already bakes, because widths come from the same glyph cache as drawing. A
 * full atlas starts over and raises the generation, which voids the uvs handed out before; the
 * layout watches for that and repeats itself. Widths and metrics stay in bake pixels until scaled
 * by pixelSize / kBakeSize.
 */
#include "runtime/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/assets.h"
#include "runtime/render/font_check.h"

namespace tethered::render {

// E2 82 AC, for example, starts with 2 from the lead byte, then takes six bits from each follower:
// 0x82, then 0x20AC. A broken sequence consumes just its first byte, so E2 41 yields U+FFFD and
// then 'A'.
std::vector<uint32_t> DecodeUtf8(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

struct Font::Info {
  stbtt_fontinfo font;
};

Font::Font() = default;
Font::~Font() { delete info_; }

bool Font::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open font " + path;
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return LoadBytes(std::move(bytes), path, error);
}

bool Font::LoadAsset(std::string_view name, std::string* error) {
  Asset a = ReadAsset(name);
  if (!a) {
    if (error) *error = "cannot read font: " + a.error;
    return false;
  }
  return LoadBytes(std::move(a.bytes), std::string(name), error);
}

// Builds a local Info until the last check has passed, so a refused font leaves the data_ and
// info_ of the one loaded before in place. `error` may be null.
bool Font::LoadBytes(std::vector<unsigned char> bytes, const std::string& path,
                     std::string* error) {
  // stb_truetype believes every offset in the file; a damaged font is refused before it reads.
  const FontCheck check = CheckTrueType(bytes);
  if (!check.ok) {
    if (error) *error = "font " + path + " is refused: " + check.problem;
    return false;
  }
  note_ = check.dropped.empty() ? "" : "font " + path + ": left out the damaged " + check.dropped;
  auto info = std::make_unique<Info>();
  const int offset = bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info->font, bytes.data(), offset)) {
    if (error) *error = "not a TrueType font: " + path;
    return false;
  }
  data_ = std::move(bytes);
  // stbtt_fontinfo points into the bytes; re-initialise on the moved buffer.
  stbtt_InitFont(&info->font, data_.data(), offset);
  // Must follow the second stbtt_InitFont, which looks the tables up again. A zero offset reads as
  // an absent table; with gpos at zero, stb_truetype turns to kern if that is present.
  if (check.dropGpos) info->font.gpos = 0;
  if (check.dropKern) info->font.kern = 0;
  delete info_;
  info_ = info.release();
  scale_ = stbtt_ScaleForPixelHeight(&info_->font, kBakeSize);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&info_->font, &a, &d, &g);
  ascent_ = a * scale_;
  descent_ = d * scale_;
  lineGap_ = g * scale_;
  // A menu's few sizes of Latin text fit in 512²; the atlas grows when a page asks for more.
  Reset(512);
  return true;
}

void Font::Reset(int size) {
  atlasSize_ = size;
  atlas_.assign(static_cast<size_t>(size) * size, 0);
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfH_ = 0;
  dirty_ = true;
  ++generation_;
}

// Fills rows from left to right, each as tall as its tallest glyph, with one empty pixel between
// neighbours. In a 512 atlas with shelfX_ at 480, a glyph 40 wide would end at 520, so it opens a
// new row.
bool Font::Place(int w, int h, int& x, int& y) {
  if (w > atlasSize_ || h > atlasSize_) return false;
  if (shelfX_ + w > atlasSize_) {
    shelfY_ += shelfH_ + 1;
    shelfX_ = 0;
    shelfH_ = 0;
  }
  if (shelfY_ + h > atlasSize_) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

// The reference points into glyphs_: it survives later insertions but not a Reset, which a call
// for an uncached glyph can trigger.
const Font::Glyph& Font::Get(uint32_t cp) {
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
  Glyph g;
  if (!info_) return glyphs_[cp] = g;
  int glyphIndex = stbtt_FindGlyphIndex(&info_->font, static_cast<int>(cp));
  // '?' and U+FFFD are exempt so that the recursion ends after one step, even in a font that has
  // neither.
  if (glyphIndex == 0 && cp != 0xFFFD && cp != '?') {
    // Missing glyph: show the replacement sign rather than nothing.
    g = Get(stbtt_FindGlyphIndex(&info_->font, 0xFFFD) ? 0xFFFD : '?');
    return glyphs_[cp] = g;
  }
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&info_->font, glyphIndex, &adv, &lsb);
  g.advance = adv * scale_;
  int w = 0, h = 0, xo = 0, yo = 0;
  // At 128 / 6 steps a pixel, the value falls from 128 on the outline to 64 three pixels outside
  // and 0 at six, the width of the padding. The result is null for a glyph without an outline,
  // such as a space, which then keeps only its advance.
  unsigned char* sdf = stbtt_GetGlyphSDF(&info_->font, scale_, glyphIndex, kPadding, 128,
                                         kDistanceScale, &w, &h, &xo, &yo);
  if (sdf && w > 0 && h > 0) {
    int x = 0, y = 0;
    if (!Place(w, h, x, y)) {
      // Full: grow (up to 2048²), then start over; glyphs are re-baked as text asks for them.
      Reset(std::min(atlasSize_ * 2, 2048));
      Place(w, h, x, y);
    }
    for (int row = 0; row < h; ++row)
      std::memcpy(&atlas_[static_cast<size_t>(y + row) * atlasSize_ + x], sdf + row * w,
                  static_cast<size_t>(w));
    dirty_ = true;
    g.inAtlas = true;
    g.width = w;
    g.height = h;
    g.xOffset = static_cast<float>(xo);
    g.yOffset = static_cast<float>(yo);
    // uvs depend on the atlas size, so growing it has to void them: x 128 is 0.25 at 512 but 0.125
    // at 1024.
    const float inv = 1.0f / atlasSize_;
    g.u0 = x * inv;
    g.v0 = y * inv;
    g.u1 = (x + w) * inv;
    g.v1 = (y + h) * inv;
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return glyphs_[cp] = g;
}

float Font::Kerning(uint32_t a, uint32_t b) const {
  if (!info_) return 0;
  return stbtt_GetCodepointKernAdvance(&info_->font, static_cast<int>(a), static_cast<int>(b)) *
         scale_;
}

float Font::LineWidth(const std::vector<uint32_t>& line) {
  float w = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    w += Get(line[i]).advance;
    if (i + 1 < line.size()) w += Kerning(line[i], line[i + 1]);
  }
  return w;
}

namespace {

std::vector<std::vector<uint32_t>> WrapLines(Font& font, const std::vector<uint32_t>& text,
                                             float maxWidth) {
  std::vector<std::vector<uint32_t>> lines;
  std::vector<uint32_t> line;
  std::vector<uint32_t> word;
  // A word carries its trailing space, which counts in the fit test and is stripped only where a
  // line wraps. The joined line is measured anew to include kerning across the seam. A word wider
  // than maxWidth stays unsplit, and the empty-line test keeps a blank line from appearing before
  // it.
  auto flushWord = [&] {
    if (word.empty()) return;
    std::vector<uint32_t> candidate = line;
    candidate.insert(candidate.end(), word.begin(), word.end());
    if (!line.empty() && maxWidth > 0 && font.LineWidth(candidate) > maxWidth) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      line = word;
    } else {
      line = std::move(candidate);
    }
    word.clear();
  };
  for (uint32_t cp : text) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      flushWord();
      lines.push_back(line);
      line.clear();
      continue;
    }
    word.push_back(cp);
    if (cp == ' ') flushWord();
  }
  flushWord();
  // Pushed even when empty, so the count is at least one; FitTextSize divides by it.
  lines.push_back(line);
  return lines;
}

// Width of the widest line and the number of lines, in bake pixels, wrapped at `maxWidth`
// (0: only at '\n').
struct Block {
  float width = 0;
  size_t lines = 0;
};
Block Measure(Font& font, const std::vector<uint32_t>& text, float maxWidth) {
  Block b;
  const auto lines = WrapLines(font, text, maxWidth);
  for (const auto& l : lines) b.width = std::max(b.width, font.LineWidth(l));
  b.lines = lines.size();
  return b;
}

}  // namespace

float FitTextSize(Font& font, std::string_view text, float pixelSize, Rect box) {
  if (!font.Loaded() || !(pixelSize > 0) || !(box.w > 0) || !(box.h > 0)) return 0;
  const auto cps = DecodeUtf8(text);
  const float lineH = font.LineHeight();
  // Layout wraps when a line is wider than the box; stay a hair inside so it never does.
  constexpr float kSlack = 0.995f;
  const Block own = Measure(font, cps, 0);
  if (own.width <= 0) return pixelSize;
  const float bake = pixelSize / Font::kBakeSize;
  // At pixelSize 28, a text 400 bake pixels wide takes 200; a box of 100 gives 99.5 / 200, about
  // 0.5, which is under kMinOneLineFit and leads to the wrapping search.
  const float oneLine = std::min({1.0f, box.w * kSlack / (own.width * bake),
                                  box.h / (lineH * bake * static_cast<float>(own.lines))});
  if (oneLine >= kMinOneLineFit) return pixelSize * oneLine;
  // Wrapping: the block only gets shorter as the size drops, so search for the largest that fits.
  auto fits = [&](float size) {
    const float s = size / Font::kBakeSize;
    const Block b = Measure(font, cps, box.w / s);
    return b.width * s <= box.w && lineH * s * static_cast<float>(b.lines) <= box.h;
  };
  float lo = pixelSize * oneLine, hi = pixelSize;
  if (!fits(lo)) return lo;  // cannot happen for a fitted single line, but stay in the box
  // lo holds only sizes that fits() accepted, so the result stays in the box wherever the search
  // stops. Twelve halvings narrow a gap of 14 pixels to under 0.004.
  for (int i = 0; i < 12; ++i) {
    const float mid = (lo + hi) * 0.5f;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

std::vector<PlacedGlyph> LayoutText(Font& font, std::string_view text, float pixelSize, Rect box,
                                    TextAlign align) {
  std::vector<PlacedGlyph> out;
  if (!font.Loaded() || pixelSize <= 0) return out;
  const auto cps = DecodeUtf8(text);
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.clear();
    // Taken before wrapping, since measuring can already restart the atlas. If it changes in the
    // first pass, `out` may hold void uvs, so the list is built again.
    const uint64_t generation = font.Generation();
    const float s = pixelSize / Font::kBakeSize;
    const auto lines = WrapLines(font, cps, box.w / s);
    const float lineH = font.LineHeight() * s;
    // For a box 100 high at y 0, a line of 32, ascent 22 and descent -6 on the screen, the
    // baseline is 50 + 16 - 22 - 2 = 42. The 4 spare pixels are split above and below, and the
    // text spans 36 to 64.
    const float blockH = lineH * static_cast<float>(lines.size());
    // Centre the block: the first baseline sits one ascent below the block's top.
    float baseline = box.y + box.h * 0.5f + blockH * 0.5f - font.Ascent() * s -
                     (lineH - (font.Ascent() - font.Descent()) * s) * 0.5f;
    for (const auto& line : lines) {
      const float w = font.LineWidth(line) * s;
      float x = box.x;
      if (align == TextAlign::Center) x = box.x + (box.w - w) * 0.5f;
      if (align == TextAlign::Right) x = box.x + box.w - w;
      for (size_t i = 0; i < line.size(); ++i) {
        const Font::Glyph& g = font.Get(line[i]);
        if (g.inAtlas) {
          // Only the drawn position is rounded; x keeps its fraction, so rounding does not add up
          // along the line. yOffset counts downward and the screen upward, hence the minus below
          // and v1 at the lower edge.
          const float left = std::round(x) + g.xOffset * s;
          const float top = std::round(baseline) - g.yOffset * s;
          out.push_back(
              {left, top - g.height * s, left + g.width * s, top, g.u0, g.v1, g.u1, g.v0});
        }
        x += g.advance * s;
        if (i + 1 < line.size()) x += font.Kerning(line[i], line[i + 1]) * s;
      }
      baseline -= lineH;
    }
    if (font.Generation() == generation) break;  // the atlas did not start over meanwhile
  }
  return out;
}

}  // namespace tethered::render
