/*
 * Integrates wheel roll from the car's speed, while position, steering and body rotation are read
 * afresh from the car.
 */
#include "level/wheel_visuals.h"

#include <cmath>

namespace tethered {

void WheelVisuals::LateUpdate() {
  VehicleController* c = car.get();
  if (!c || !c->InWorld()) return;
  float dt = static_cast<float>(engine().time().deltaTime);
  float speed = c->CurrentSpeedKmh() / 3.6f;
  Quat body = c->transform().Rotation();
  int n = std::min<int>(c->WheelCount(), 4);
  for (int i = 0; i < n; ++i) {
    GameObject* w = wheels[static_cast<size_t>(i)].get();
    if (!w) continue;
    float r = std::max(radii[static_cast<size_t>(i)], 0.05f);
    // Distance over radius gives radians: 10 m/s for 1/60 s on a 0.35 m wheel adds about 27
    // degrees. Wrapping at 360 keeps the float precise.
    roll_[static_cast<size_t>(i)] =
        std::fmod(roll_[static_cast<size_t>(i)] + speed * dt / r * kRadToDeg, 360.0f);
    float steer = i < 2 ? c->SteerAngle() : 0.0f;
    w->transform().SetPosition(c->WheelPosition(i));
    // Roll applies first, about the axle, then steering; swapped, the steering axis would spin
    // with the wheel.
    w->transform().SetRotation(body * Quat::AngleAxis(steer, {0, 1, 0}) *
                               Quat::AngleAxis(roll_[static_cast<size_t>(i)], {1, 0, 0}));
  }
}

}  // namespace tethered
