#pragma once
// A storm over the course: the lightning cycle starts when the race does, the moment the
// computer vehicle is let go, so the instruction and help pages are read in daylight.
#include "platform/engine.h"

namespace tethered {

class ThunderStorm : public Component {
 public:
  void Update() override;
};

}  // namespace tethered
