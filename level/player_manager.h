#pragma once
// On the player's vehicle body: the finish and the crash.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/physics.h"
#include "platform/vehicle.h"

namespace tethered {

class PlayerManager : public Component {
 public:
  static constexpr Registered<PlayerManager> _instance{};
  // A crash has been registered and not yet continued from.
  static bool isCollided;
  Ref<VehicleController> rccController;

  void Awake() override { engine().Provide(refAs<PlayerManager>()); }
  void Start() override;
  bool WantsUpdate() const override { return false; }
  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;

  void StopCar();
  void StartCar();
  // A crash: decided at once (pre-fail popup after a save point, else the level-fail page, 2 s
  // later); nothing while one is already registered or the level is complete.
  static void RegisterCrash(Engine& engine);

  TETHERED_OPERATIONS(PlayerManager, {"StopCar", &PlayerManager::StopCar},
                      {"StartCar", &PlayerManager::StartCar})
};

}  // namespace tethered
