#pragma once
// Scene-wide look: sky, ambient light and fog.
#include <string>

#include "platform/math.h"

namespace tethered {

class RenderSettings {
 public:
  std::string skyMaterial;  // name of a sky material; empty draws the clear colour
  Color ambientLight{0.4f, 0.4f, 0.45f, 1};
  bool fog = true;
  Color fogColor{0.7f, 0.75f, 0.8f, 1};
  float fogDensity = 0.004f;
  Color clearColor{0.45f, 0.62f, 0.85f, 1};
};

}  // namespace tethered
