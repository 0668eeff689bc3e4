#pragma once
// TrueType text as signed-distance glyphs: baked once at one size into an atlas and drawn sharp at
// any size, with outlines, by the interface shader.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"

namespace tethered::render {

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

class Font {
 public:
  static constexpr float kBakeSize = 56;  // pixel height glyphs are baked at
  static constexpr int kPadding = 6;      // distance range around each glyph, atlas pixels
  // Atlas value 128 is the outline; each atlas pixel of distance is this many steps.
  static constexpr float kDistanceScale = 128.0f / kPadding;

  struct Glyph {
    bool inAtlas = false;  // false for blanks (space) and glyphs the font lacks
    int width = 0, height = 0;
    float xOffset = 0, yOffset = 0;  // top-left of the bitmap from the pen, y down, bake pixels
    float advance = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool Load(const std::string& path, std::string* error);
  // An asset by name, through ReadAsset ("fonts/DejaVuSans.ttf").
  bool LoadAsset(std::string_view name, std::string* error);
  // `path` names the bytes in messages.
  bool LoadBytes(std::vector<unsigned char> bytes, const std::string& path, std::string* error);
  bool Loaded() const { return !data_.empty(); }
  // What the last successful load left out (damaged kerning tables), or empty.
  const std::string& LoadNote() const { return note_; }

  const Glyph& Get(uint32_t codepoint);
  float Kerning(uint32_t a, uint32_t b) const;  // bake pixels
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }  // negative
  float LineHeight() const { return ascent_ - descent_ + lineGap_; }

  // The atlas, single channel, `AtlasSize()` square; Dirty until the GPU copy is refreshed.
  const std::vector<uint8_t>& Atlas() const { return atlas_; }
  int AtlasSize() const { return atlasSize_; }
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // Bumped when the atlas is rebuilt from scratch (glyph coordinates handed out earlier are void).
  uint64_t Generation() const { return generation_; }

  // Width of one line in bake pixels.
  float LineWidth(const std::vector<uint32_t>& line);

 private:
  bool Place(int w, int h, int& x, int& y);
  void Reset(int size);

  std::vector<unsigned char> data_;
  std::string note_;
  struct Info;
  Info* info_ = nullptr;
  float scale_ = 1;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<uint8_t> atlas_;
  int atlasSize_ = 0;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  bool dirty_ = false;
  uint64_t generation_ = 0;
};

// One glyph placed on the screen: pixel rectangle (y up) and atlas uvs.
struct PlacedGlyph {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

// Lays text out in a box: wraps at spaces to the box width, breaks at '\n', aligns each line and
// centres the block vertically. `pixelSize` is the font size on the screen.
std::vector<PlacedGlyph> LayoutText(Font& font, std::string_view text, float pixelSize, Rect box,
                                    TextAlign align);

// The largest size up to `pixelSize` at which the text stays inside the box. A caption keeps its
// own lines (only '\n' breaks them) unless that would take it below kMinOneLineFit of the size
// asked for; then it may wrap at spaces if that leaves it larger. A single word too long for the
// box shrinks until it fits, however small. 0 when nothing can be drawn.
inline constexpr float kMinOneLineFit = 0.7f;
float FitTextSize(Font& font, std::string_view text, float pixelSize, Rect box);

}  // namespace tethered::render
