#pragma once
// Motion that only dresses the menu scene: wheels that roll with the driving group and the
// garage turntable that keeps turning.
#include <vector>

#include "platform/engine.h"

namespace tethered {

// Rolls its wheel objects about their local x axis as if driving at `speed` units per second.
class WheelSpin : public Component {
 public:
  std::vector<Ref<GameObject>> wheels;
  float radius = 0.35f;
  float speed = 5;
  void Update() override {
    float degrees = static_cast<float>(speed / radius * engine().time().deltaTime) * kRadToDeg;
    for (auto& w : wheels)
      if (auto* o = w.get())
        o->transform().SetLocalRotation(o->transform().LocalRotation() *
                                        Quat::AngleAxis(degrees, {1, 0, 0}));
  }
};

// Turns its object about the vertical axis, in degrees per second of scaled time.
class Turntable : public Component {
 public:
  float degreesPerSecond = 20;
  void Update() override {
    float d = degreesPerSecond * static_cast<float>(engine().time().deltaTime);
    transform().SetLocalRotation(Quat::AngleAxis(d, {0, 1, 0}) * transform().LocalRotation());
  }
};

}  // namespace tethered
