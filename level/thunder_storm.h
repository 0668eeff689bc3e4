#pragma once
// A storm over the course: the lightning cycle starts when the race does, the moment the
// computer vehicle is let go, so the instruction and help pages are read in daylight. The cycle
// is the storm's own: a double flash of the scene's ambient light, then 15 s of darkness, again
// and again in scaled time, as delayed calls of its own steps, so it ends with the scene.
#include "platform/engine.h"

namespace tethered {

class ThunderStorm : public Component {
 public:
  // Waits for the race to start, then begins the cycle.
  void Update() override;

  // The cycle's steps; each schedules the next. Calling ThunderLightning begins the cycle.
  void ThunderLightning();
  void ResetLight();
  void ThunderLightning1();
  void ResetLightFinal();

  TETHERED_OPERATIONS(ThunderStorm, {"ThunderLightning", &ThunderStorm::ThunderLightning},
                      {"ResetLight", &ThunderStorm::ResetLight},
                      {"ThunderLightning1", &ThunderStorm::ThunderLightning1},
                      {"ResetLightFinal", &ThunderStorm::ResetLightFinal})
};

}  // namespace tethered
