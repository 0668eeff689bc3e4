#include <algorithm>
#include <cmath>

#include "platform/vehicle.h"

namespace tethered {
namespace {

constexpr float kPi = 3.14159265358979f;

float WrapAngle(float a) {
  a = std::fmod(a + kPi, 2 * kPi);
  if (a < 0) a += 2 * kPi;
  return a - kPi;
}

Quat LookRotation(Vec3 dir) {
  Vec3 d = dir.Normalized();
  if (d.Length() == 0) return {};
  float yaw = std::atan2(d.x, d.z) * kRadToDeg;
  float pitch = std::asin(std::clamp(-d.y, -1.0f, 1.0f)) * kRadToDeg;
  return Quat::Euler({pitch, yaw, 0});
}

}  // namespace

void ChaseCamera::SetTarget(GameObject* body) {
  target = body ? body->ref() : Ref<GameObject>();
  placed_ = false;
}

void ChaseCamera::Snap() { placed_ = false; }

Vec3 ChaseCamera::Desired(float dt, bool snap) {
  GameObject* t = target.get();
  Vec3 tp = t->transform().Position();
  Vec3 f = t->transform().Forward();
  if (std::hypot(f.x, f.z) > 1e-3f) {
    float want = std::atan2(f.x, f.z);
    if (snap)
      heading_ = want;
    else
      heading_ = WrapAngle(heading_ +
                           WrapAngle(want - heading_) * (1 - std::exp(-rotationSmoothing * dt)));
  }
  Vec3 back{-std::sin(heading_), 0, -std::cos(heading_)};
  Vec3 eye = tp + Vec3{0, lookHeight, 0};
  Vec3 want = tp + back * distance + Vec3{0, height, 0};

  RaycastQuery course;
  course.layerMask = courseLayers;
  course.staticOnly = true;
  // Something of the course between the body and the camera: come in front of it.
  Vec3 toWant = want - eye;
  RaycastHit hit;
  if (toWant.Length() > 1e-3f &&
      Physics::Raycast(engine(), eye, toWant, toWant.Length(), &hit, course))
    want = hit.point + hit.normal * 0.3f;
  return want;
}

void ChaseCamera::LateUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  float dt = static_cast<float>(engine().time().deltaTime);
  bool snap = !placed_;
  Vec3 want = Desired(dt, snap);
  Vec3 pos =
      snap ? want : Vec3::Lerp(transform().Position(), want, 1 - std::exp(-positionSmoothing * dt));
  placed_ = true;

  // Keep clear of the surface below, measured from above the body so a camera that has dipped
  // into a course piece still finds its top.
  RaycastQuery course;
  course.layerMask = courseLayers;
  course.staticOnly = true;
  Vec3 tp = t->transform().Position();
  float top = std::max(pos.y, tp.y + height) + 2;
  RaycastHit hit;
  Vec3 from{pos.x, top, pos.z};
  if (Physics::Raycast(engine(), from, {0, -1, 0}, top - pos.y + clearance, &hit, course) &&
      pos.y < hit.point.y + clearance)
    pos.y = hit.point.y + clearance;

  transform().SetPosition(pos);
  transform().SetRotation(LookRotation(tp + Vec3{0, lookHeight, 0} - pos));
}

}  // namespace tethered
