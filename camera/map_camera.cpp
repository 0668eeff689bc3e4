/*
 * Keeps objects above the player's vehicle in LateUpdate. FollowFromAbove serves both map cameras:
 * FollowPlayerCam takes its vehicle from the game manager through SetPlayer, Minimap from its
 * player field. LookAt asks the manager anew every frame and turns to its target with
 * LookRotation.
 */
#include "camera/map_camera.h"

#include <algorithm>
#include <cmath>

#include "level/game_manager.h"

namespace tethered {

namespace {
// The vehicle's moving part: the body under the manager's vehicle entry when it has one.
GameObject* ManagerVehicle() {
  GameManager* gm = GameManager::_instance.get();
  if (!gm) return nullptr;
  if (GameObject* body = gm->PlayerBody()) return body;
  return gm->myVehicle.get();
}
}  // namespace

void FollowFromAbove(Transform& camera, const Transform& vehicle) {
  Vec3 v = vehicle.Position();
  // The camera's own height is kept, so its placement sets how high the view is.
  camera.SetPosition({v.x, camera.Position().y, v.z});
  camera.SetEulerAngles({90, vehicle.EulerAngles().y, 0});
}

Quat LookRotation(Vec3 direction) {
  Vec3 d = direction.Normalized();
  if (d.Length() == 0) return {};
  float yaw = std::atan2(d.x, d.z) * kRadToDeg;
  // Positive pitch looks down, hence the minus: direction (1, -1, 0) gives yaw 90 and pitch 45.
  float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDeg;
  return Quat::Euler({pitch, yaw, 0});
}

void FollowPlayerCam::SetPlayer() {
  GameObject* vehicle = ManagerVehicle();
  if (!vehicle) {
    engine().Get<Log>().Warning("FollowPlayerCam: the game manager has no vehicle to follow");
    return;
  }
  player = vehicle->ref();
  followPlayer = true;
}

void FollowPlayerCam::LateUpdate() {
  if (!followPlayer) return;
  if (GameObject* p = player.get()) FollowFromAbove(transform(), p->transform());
}

void Minimap::LateUpdate() {
  if (GameObject* p = player.get()) FollowFromAbove(transform(), p->transform());
}

void LookAt::LateUpdate() {
  if (GameObject* t = target.get()) {
    Vec3 to = t->transform().Position() - transform().Position();
    // A target at the same point gives no direction, so the last rotation stays.
    if (to.Length() > 1e-6f) transform().SetRotation(LookRotation(to));
  }
  if (GameObject* v = ManagerVehicle()) {
    Vec3 p = v->transform().Position();
    transform().SetPosition({p.x, p.y + kHeight, p.z});
  }
}

}  // namespace tethered
