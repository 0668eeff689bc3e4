/*
 * Produces Image pictures from two sources, encoded files and painted patterns, and writes PNG
 * files. Files and byte buffers are decoded by stb_image and pass through one helper that turns
 * the rows bottom-first; texture names are first resolved to an asset. Patterns are computed texel
 * by texel from functions of u and v, built on hashed noise without any random state, so a name
 * always paints the same picture. Failures come back as an empty Image, or false when writing,
 * with the reason in an optional string.
 */
#include "runtime/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assets.h"

namespace tethered::render {

namespace {
// Takes ownership of the stb buffer and frees it. stb gives the top row first, so with h = 4
// source row 0 is copied to row 3.
Image FromStb(unsigned char* data, int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) std::memcpy(&img.rgba[(h - 1 - y) * row], data + y * row, row);
  stbi_image_free(data);
  return img;
}
}  // namespace

Image LoadImageFile(const std::string& path, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The last argument forces four channels whatever the file holds; n receives the file's own
  // count and is not used.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error)
      *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return {};
  }
  return FromStb(data, w, h);
}

Image DecodeImage(std::span<const uint8_t> bytes, const std::string& what, std::string* error) {
  int w = 0, h = 0, n = 0;
  unsigned char* data =
      bytes.empty()
          ? nullptr
          : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!data) {
    if (error)
      *error = what + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return {};
  }
  return FromStb(data, w, h);
}

Image LoadTextureAsset(std::string_view name, bool* found, std::string* error) {
  if (found) *found = false;
  for (const char* ext : {".png", ".jpg"}) {
    const std::string asset = "textures/" + std::string(name) + ext;
    Asset a = ReadAsset(asset);
    // Only a missing file moves on to the next extension. A .png that exists but cannot be read
    // ends the search with its error, even if a .jpg is there.
    if (a.missing) continue;
    if (found) *found = true;
    if (!a) {
      if (error) *error = a.error;
      return {};
    }
    return DecodeImage(a.bytes, asset, error);
  }
  return {};
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<uint8_t>& rgbaTopDown, std::string* error) {
  // Widening before the multiplication keeps the size from overflowing int.
  if (width <= 0 || height <= 0 || rgbaTopDown.size() < static_cast<size_t>(width) * height * 4) {
    if (error) *error = "no picture to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgbaTopDown.data(), width * 4)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

namespace {

constexpr int kSize = 256;

// Mixes the coordinates and seed with wrapping unsigned arithmetic. The low 24 bits, which a float
// holds exactly, are scaled to 0..1 with both ends included.
float Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}

// Value noise that wraps every `period` cells, so patterns tile.
float TileNoise(float x, float y, int period, int seed) {
  // floor and not a plain cast, which would round negative coordinates towards zero.
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto h = [&](int a, int b) {
    // The second modulo handles negatives: with period 8, -1 gives -1 + 8 = 7, the last cell.
    return Hash(((a % period) + period) % period, ((b % period) + period) % period, seed);
  };
  const float a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// Four octaves, each with twice the cells and half the weight. The weights add up to 0.9375, and
// dividing by that keeps the result within 0..1. Passing each octave's cell count as its period
// makes the sum repeat over a u or v of 1.
float Fbm(float u, float v, int baseCells, int seed) {
  float s = 0, amp = 0.5f, norm = 0;
  int cells = baseCells;
  for (int o = 0; o < 4; ++o) {
    s += amp * TileNoise(u * cells, v * cells, cells, seed + o);
    norm += amp;
    amp *= 0.5f;
    cells *= 2;
  }
  return s / norm;
}

struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

template <class F>
Image Paint(F&& f) {
  Image img;
  img.width = img.height = kSize;
  img.rgba.resize(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Texel centres, so u and v stay strictly between 0 and 1 and a cast such as u * 8 gives at
      // most 7.
      const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
      const Rgb c = f(u, v);
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * kSize + x) * 4];
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
      p[3] = 255;
    }
  return img;
}

float Band(float x, float a, float b) {  // 1 inside [a, b], soft over one texel
  const float e = 1.0f / kSize;
  return std::clamp((x - a) / e + 0.5f, 0.0f, 1.0f) * std::clamp((b - x) / e + 0.5f, 0.0f, 1.0f);
}

Image Road() {
  return Paint([](float u, float v) {
    const float n = Fbm(u, v, 16, 1);
    Rgb c = Scale(Rgb{0.30f, 0.30f, 0.32f}, 0.82f + 0.3f * n);
    const float edge = std::max(Band(u, 0.04f, 0.07f), Band(u, 0.93f, 0.96f));
    // The centre line is painted on the lower half of v only, so repeating the texture along v
    // gives dashes.
    const float dash = Band(u, 0.488f, 0.512f) * (std::fmod(v, 1.0f) < 0.5f ? 1.0f : 0.0f);
    c = Mix(c, Rgb{0.95f, 0.95f, 0.92f}, edge * (0.85f + 0.15f * n));
    c = Mix(c, Rgb{0.98f, 0.82f, 0.2f}, dash);
    return c;
  });
}

}  // namespace

// Must match the names BuiltinPattern tests, which are written out separately.
const std::vector<std::string_view>& BuiltinPatternNames() {
  static const std::vector<std::string_view> names{"road",  "checker",  "grass",   "sand",
                                                   "dirt",  "concrete", "stripes", "metal",
                                                   "water", "tiles",    "wood",    "chevron"};
  return names;
}

Image BuiltinPattern(std::string_view name) {
  if (name == "road") return Road();
  if (name == "checker")
    return Paint([](float u, float v) {
      const bool on = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0;
      return on ? Rgb{0.95f, 0.95f, 0.95f} : Rgb{0.25f, 0.25f, 0.28f};
    });
  if (name == "grass")
    return Paint([](float u, float v) {
      const float n = Fbm(u, v, 8, 7), blades = Fbm(u, v, 64, 9);
      return Mix(Rgb{0.24f, 0.48f, 0.16f}, Rgb{0.42f, 0.66f, 0.24f}, n * 0.7f + blades * 0.3f);
    });
  if (name == "sand")
    return Paint([](float u, float v) {
      const float n = Fbm(u, v, 8, 11);
      // Twelve whole waves over v, bent by noise that itself repeats, so the ripples meet at the
      // tile's edge.
      const float ripple = 0.5f + 0.5f * std::sin((v * 12 + n * 1.5f) * 6.2831853f);
      return Scale(Mix(Rgb{0.86f, 0.72f, 0.48f}, Rgb{0.95f, 0.83f, 0.6f}, n),
                   0.94f + 0.06f * ripple);
    });
  if (name == "dirt")
    return Paint([](float u, float v) {
      const float n = Fbm(u, v, 8, 13),
                  grit = Hash(static_cast<int>(u * kSize), static_cast<int>(v * kSize), 5);
      return Scale(Mix(Rgb{0.42f, 0.3f, 0.2f}, Rgb{0.58f, 0.44f, 0.3f}, n), 0.9f + 0.12f * grit);
    });
  if (name == "concrete")
    return Paint([](float u, float v) {
      const float n = Fbm(u, v, 16, 17);
      // About two texels along the left and bottom edges only; the repeated texture completes the
      // grid.
      const float seam = std::max(Band(u, 0.0f, 0.008f), Band(v, 0.0f, 0.008f));
      return Scale(Rgb{0.7f, 0.7f, 0.68f}, (0.86f + 0.2f * n) * (1 - 0.35f * seam));
    });
  if (name == "stripes")
    return Paint([](float u, float v) {
      const bool on = std::fmod(u + v + 4.0f, 0.5f) < 0.25f;
      return on ? Rgb{0.98f, 0.78f, 0.1f} : Rgb{0.12f, 0.12f, 0.12f};
    });
  if (name == "metal")
    return Paint([](float u, float v) {
      // Shrinking u stretches the noise twentyfold that way, which draws it out into streaks along
      // u.
      const float brushed = Fbm(u * 0.05f, v, 32, 19);
      return Scale(Rgb{0.66f, 0.68f, 0.72f}, 0.85f + 0.2f * brushed);
    });
  if (name == "water")
    return Paint([](float u, float v) {
      const float n = Fbm(u, v, 8, 23);
      return Mix(Rgb{0.1f, 0.35f, 0.6f}, Rgb{0.3f, 0.6f, 0.8f}, n);
    });
  if (name == "tiles")
    return Paint([](float u, float v) {
      const float fu = std::fmod(u * 4, 1.0f), fv = std::fmod(v * 4, 1.0f);
      const float grout = (fu < 0.04f || fv < 0.04f) ? 0.6f : 1.0f;
      const float n = Hash(static_cast<int>(u * 4), static_cast<int>(v * 4), 29);
      return Scale(Rgb{0.8f, 0.78f, 0.74f}, grout * (0.9f + 0.1f * n));
    });
  if (name == "wood")
    return Paint([](float u, float v) {
      const int plank = static_cast<int>(u * 4);
      // The plank number changes the seed, so neighbouring planks get different grain, stretched
      // along v.
      const float grain = Fbm(u * 4, v * 0.25f, 8, 31 + plank);
      const float gap = std::fmod(u * 4, 1.0f) < 0.03f ? 0.55f : 1.0f;
      return Scale(Mix(Rgb{0.5f, 0.32f, 0.17f}, Rgb{0.68f, 0.47f, 0.27f}, grain), gap);
    });
  if (name == "chevron")
    return Paint([](float u, float v) {
      const float w = std::fabs(u - 0.5f);
      // v - w can fall to nearly -0.5 and fmod keeps the sign of its input; adding 4, a multiple
      // of the 0.5 period, keeps it positive without moving the stripes.
      const bool on = std::fmod(v - w + 4.0f, 0.5f) < 0.22f;
      return on ? Rgb{0.98f, 0.8f, 0.1f} : Rgb{0.15f, 0.15f, 0.17f};
    });
  return {};
}

}  // namespace tethered::render
