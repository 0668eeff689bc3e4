#pragma once
// Pictures in memory: loaded from PNG files or painted by code (the built-in patterns).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tethered::render {

// RGBA, 8 bits a channel; row 0 is the bottom row, as GL samples it.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// PNG or JPEG; empty (with the reason) when the file is missing or unreadable.
Image LoadImageFile(const std::string& path, std::string* error);
Image DecodeImage(std::span<const uint8_t> bytes, const std::string& what, std::string* error);
// The picture of a texture name in assets/textures (".png", then ".jpg"), through ReadAsset.
// `found`: a file of that name exists (it may still be unreadable, with the reason in `error`).
Image LoadTextureAsset(std::string_view name, bool* found, std::string* error);

// The built-in patterns by name ("road", "checker", ...); empty for a name that is none of them.
Image BuiltinPattern(std::string_view name);
const std::vector<std::string_view>& BuiltinPatternNames();

// Interface pictures by name ("coin", "lock", "sound_on", ...): white symbols on transparency
// for tinting, a coloured coin, a loading backdrop. Empty for any other name.
Image BuiltinIcon(std::string_view name);
const std::vector<std::string_view>& BuiltinIconNames();

// Writes rows given top row first; false with the reason on failure.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<uint8_t>& rgbaTopDown, std::string* error);

}  // namespace tethered::render
