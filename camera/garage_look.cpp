/*
 * Switches the garage view to an orbiting camera when a finger takes the rig, and back when the
 * shown vehicle changes or the component is disabled. TakeOver places the rig and look camera from
 * the garage camera and records the starting yaw; LateUpdate then limits the swing about that yaw
 * and glides the camera to its distance. The look camera's enabled state is what marks a look as
 * running.
 */
#include "camera/garage_look.h"

#include <algorithm>
#include <cmath>

#include "frontend/upgrade.h"

namespace tethered {

namespace {

int ShownVehicle() {
  Upgrade* up = Upgrade::_instance.get();
  return up ? up->carIndex : 0;
}

}  // namespace

bool GarageLook::Looking() const {
  Camera* cam = lookCamera.get();
  return cam && cam->Enabled();
}

void GarageLook::Update() {
  CameraTouchMovementControl* orbit = rig.get();
  if (!orbit) return;
  if (Looking()) {
    if (ShownVehicle() != lookedAt_) GiveBack();
    return;
  }
  if (orbit->rotationFingerId != -1) TakeOver();
}

void GarageLook::TakeOver() {
  CameraTouchMovementControl* orbit = rig.get();
  GameObject* from = garageCamera.get();
  Camera* look = lookCamera.get();
  if (!orbit || !from || !look) return;
  Transform& r = orbit->transform();
  // The rig glides to its parent's origin, so that is what it turns round.
  GameObject* pivot = orbit->gameObject().Parent();
  const Vec3 centre = pivot ? pivot->transform().Position() : Vec3{};
  r.SetLocalPosition({});
  const Vec3 d = from->transform().Position() - centre;
  // The floor keeps the division below defined when the garage camera stands on the centre.
  const float distance = std::max(d.Length(), 0.01f);
  constexpr float kDeg = 57.2957795f;
  // The rig faces from the garage camera to the centre: d = (-10, 10, 0) gives yaw 90 and, within
  // the limits, pitch 45.
  const float yaw = std::atan2(-d.x, -d.z) * kDeg;
  const float pitch = std::clamp(std::asin(std::clamp(d.y / distance, -1.0f, 1.0f)) * kDeg,
                                 orbit->yMinLimit, orbit->yMaxLimit);
  r.SetEulerAngles({pitch, yaw, 0});
  orbit->xOffset = orbit->yOffset = 0;
  startYaw_ = yaw;
  distance_ = std::min(distance, maxDistance);
  Transform& eye = look->transform();
  eye.SetLocalPosition({0, 0, -distance});
  // The look camera is a child of the rig, so its world rotation has to be set after the rig is
  // turned.
  eye.SetRotation(from->transform().Rotation());
  if (auto* own = from->GetComponent<Camera>()) look->fieldOfView = own->fieldOfView;
  look->SetEnabled(true);
  lookedAt_ = ShownVehicle();
}

void GarageLook::LateUpdate() {
  if (!Looking()) return;
  CameraTouchMovementControl* orbit = rig.get();
  Camera* look = lookCamera.get();
  if (!orbit || !look) return;
  Transform& r = orbit->transform();
  Vec3 angles = r.EulerAngles();
  // The rig reports yaw in [0, 360): measure the swing the short way round.
  float swing = std::remainder(angles.y - startYaw_, 360.0f);
  if (std::fabs(swing) > maxSwing) {
    // With startYaw_ 350 and a yaw of 75 the swing is 85; a limit of 80 makes the yaw 430, the
    // same heading as 70.
    angles.y = startYaw_ + std::copysign(maxSwing, swing);
    r.SetEulerAngles(angles);
    // Leftover spin would push against the limit again next frame.
    orbit->xOffset = 0;
  }
  Transform& eye = look->transform();
  Vec3 at = eye.LocalPosition();
  const float t =
      std::clamp(static_cast<float>(engine().time().deltaTime) * closeInRate, 0.0f, 1.0f);
  at.z += (-distance_ - at.z) * t;
  eye.SetLocalPosition(at);
}

void GarageLook::GiveBack() {
  if (Camera* look = lookCamera.get()) look->SetEnabled(false);
  if (CameraTouchMovementControl* orbit = rig.get()) orbit->xOffset = orbit->yOffset = 0;
}

}  // namespace tethered
