#pragma once
// Scene-wide look: sky, ambient light, fog and sun shadows.
#include <optional>
#include <string>

#include "platform/math.h"

namespace tethered {

// What stands on a procedural sky's horizon.
enum class SkySilhouette { None = 0, Mountains = 1, City = 2, Dunes = 3 };

// A procedural sky: a gradient from the zenith to the horizon over the ground's colour, a sun
// with its glow, drifting clouds and a far silhouette.
struct Sky {
  std::string name;  // said in messages; the sky is drawn from the values below
  Color zenith{0.2f, 0.45f, 0.86f, 1};
  Color horizon{0.7f, 0.84f, 0.96f, 1};
  Color ground{0.42f, 0.48f, 0.4f, 1};
  Color sunColor{1, 0.93f, 0.75f, 1};  // glow and disc tint
  float sunSize = 0.035f;              // angular radius, radians
  float clouds = 0;                    // 0..1 cover
  SkySilhouette silhouette = SkySilhouette::None;
  Color silhouetteColor{0.4f, 0.5f, 0.45f, 1};
  Vec3 sunDirection{0, 0.6f, 0.8f};  // unit, towards the sun, when the scene has no sun light
  bool operator==(const Sky&) const = default;
};

class RenderSettings {
 public:
  // The sky cameras that clear to the sky draw; none draws the clear colour.
  std::optional<Sky> sky;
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
