#pragma once
// A material of one colour, optionally textured, as the scene builders write them.
#include <string>

#include "platform/render.h"

namespace tethered::scenes {

inline Material Mat(Color c, std::string texture = {}, Vec2 scale = {1, 1}) {
  Material m;
  m.color = c;
  m.texture = std::move(texture);
  m.textureScale = scale;
  return m;
}

}  // namespace tethered::scenes
