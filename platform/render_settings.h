#pragma once
// Scene-wide look: sky, ambient light, fog and sun shadows.
#include <array>
#include <string>
#include <string_view>

#include "platform/math.h"

namespace tethered {

// The sky materials: a gradient sky with sun, and clouds or a far silhouette per theme.
inline constexpr std::array<std::string_view, 5> kSkyMaterials{"sunny", "desertA", "desertB",
                                                               "mountain", "city"};

class RenderSettings {
 public:
  // Name of a sky material (one of kSkyMaterials); empty draws the clear colour. An unknown
  // name is reported once and draws the clear colour.
  std::string skyMaterial;
  Color ambientLight{0.4f, 0.4f, 0.45f, 1};
  bool fog = true;
  Color fogColor{0.7f, 0.75f, 0.8f, 1};
  float fogDensity = 0.004f;  // exponential-squared fog: exp(-(density * distance)^2)
  Color clearColor{0.45f, 0.62f, 0.85f, 1};
  bool shadows = true;          // the sun casts shadows when its light asks for them
  float shadowDistance = 60;    // metres in front of the main camera that receive shadows
  int shadowResolution = 2048;  // pixels per side of the shadow map
};

}  // namespace tethered
