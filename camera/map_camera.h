#pragma once
// The top-down map camera and the look-at helper: they ride above the player's vehicle.
#include "platform/engine.h"

namespace tethered {

// Looks straight down over the vehicle, turned with its heading, so the map reads heading-up.
void FollowFromAbove(Transform& camera, const Transform& vehicle);

// Finds the game manager's vehicle itself, half a second of game time after it is created.
class FollowPlayerCam : public Component {
 public:
  static constexpr float kFindDelay = 0.5f;
  bool followPlayer = false;
  Ref<GameObject> player;

  void Awake() override { Invoke("SetPlayer", kFindDelay); }
  void LateUpdate() override;
  void SetPlayer();

  TETHERED_OPERATIONS(FollowPlayerCam, {"SetPlayer", &FollowPlayerCam::SetPlayer})
};

// The same camera behaviour with a target the scene sets.
class Minimap : public Component {
 public:
  Ref<GameObject> player;
  void LateUpdate() override;
};

// Keeps its object two units above the vehicle, facing `target`.
class LookAt : public Component {
 public:
  static constexpr float kHeight = 2;
  Ref<GameObject> target;
  void LateUpdate() override;
};

// The rotation whose forward axis points along `direction` with no roll.
Quat LookRotation(Vec3 direction);

}  // namespace tethered
