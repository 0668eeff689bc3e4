#pragma once
// Puts a vehicle model's wheels where the physics wheels are: hub, steering and roll.
#include <array>

#include "platform/engine.h"
#include "platform/vehicle.h"

namespace tethered {

class WheelVisuals : public Component {
 public:
  Ref<VehicleController> car;
  std::array<Ref<GameObject>, 4> wheels;  // front-left, front-right, rear-left, rear-right
  std::array<float, 4> radii{0.35f, 0.35f, 0.35f, 0.35f};

  void LateUpdate() override;

 private:
  std::array<float, 4> roll_{};  // degrees turned so far
};

}  // namespace tethered
