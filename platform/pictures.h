#pragma once
// The pixels of interface pictures, for code that looks at what an Image shows (click masks).
// Pictures are found by name as the renderer finds them: assets/textures/<name>.png (or .jpg),
// then the built-in pictures, then the built-in patterns. Decoding needs no GL context, so it
// works headless. Camera render targets live on the GPU only and are not pictures here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace tethered {

struct PictureInfo {
  int width = 0, height = 0;  // texels
  // The part of the picture an Image shows, in texels from the bottom-left. Images stretch
  // whole pictures, so this is (0, 0, width, height).
  Rect spriteRect;
};

// Whether an Image showing this name would find a picture (it may still fail to decode).
bool HasPicture(std::string_view name);

// Decodes the picture: RGBA, 8 bits a channel, row 0 the bottom row (as screen y and texture v
// run). False, with the reason in `error`, when there is no such picture or its file cannot be
// decoded; a file that fails falls back to a built-in picture of the same name, as drawing does.
// Any out-pointer may be null.
bool ReadPicture(std::string_view name, std::vector<uint8_t>* rgba, int* width, int* height,
                 std::string* error);
bool ReadPicture(std::string_view name, std::vector<uint8_t>* rgba, PictureInfo* info,
                 std::string* error);

}  // namespace tethered
