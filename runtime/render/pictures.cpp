/*
 * Finds pictures by name among the texture assets and the built-in icons and patterns. HasPicture
 * answers whether a name is known without decoding anything, while ReadPicture produces the pixels
 * and size. The overload with separate width and height forwards to the one that fills a
 * PictureInfo.
 */
#include "platform/pictures.h"

#include <algorithm>

#include "platform/assets.h"
#include "runtime/render/image.h"

namespace tethered {

namespace {

bool IsBuiltin(std::string_view name) {
  const auto& icons = render::BuiltinIconNames();
  const auto& patterns = render::BuiltinPatternNames();
  return std::find(icons.begin(), icons.end(), name) != icons.end() ||
         std::find(patterns.begin(), patterns.end(), name) != patterns.end();
}

}  // namespace

bool HasPicture(std::string_view name) {
  if (name.empty()) return false;
  // The built-in lists are checked first because a match spares reading any asset.
  if (IsBuiltin(name)) return true;
  // Found is enough: decoding (a millisecond a picture) is the drawing's business.
  for (const char* ext : {".png", ".jpg"})
    if (!ReadAsset("textures/" + std::string(name) + ext).missing) return true;
  return false;
}

bool ReadPicture(std::string_view name, std::vector<uint8_t>* rgba, PictureInfo* info,
                 std::string* error) {
  render::Image img;
  std::string failure;
  if (!name.empty()) {
    img = render::LoadTextureAsset(name, nullptr, &failure);
    // Built-ins are only a fallback, so an asset that loads takes precedence over a built-in of
    // the same name.
    if (img.Empty()) img = render::BuiltinIcon(name);
    if (img.Empty()) img = render::BuiltinPattern(name);
  }
  if (img.Empty()) {
    if (error)
      *error = !failure.empty() ? failure : "no picture named \"" + std::string(name) + "\"";
    // On failure rgba and info are left untouched; each output pointer may be null.
    return false;
  }
  if (info) {
    info->width = img.width;
    info->height = img.height;
    info->spriteRect = {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)};
  }
  if (rgba) *rgba = std::move(img.rgba);
  return true;
}

bool ReadPicture(std::string_view name, std::vector<uint8_t>* rgba, int* width, int* height,
                 std::string* error) {
  PictureInfo info;
  if (!ReadPicture(name, rgba, &info, error)) return false;
  if (width) *width = info.width;
  if (height) *height = info.height;
  return true;
}

}  // namespace tethered
