#pragma once
// On the leading vehicle of the menu's driving group: passing a spawner moves an environment
// piece ahead, so the two pieces leapfrog and the drive never ends.
#include "platform/engine.h"
#include "platform/physics.h"

namespace tethered {

class MenuCar : public Component {
 public:
  Ref<GameObject> environmentSet_1, environmentSet_2;
  Ref<GameObject> enviOneSpawnPoint, enviTwoSpawnPoint;

  void OnTriggerEnter(Collider& other) override {
    const std::string& name = other.gameObject().Name();
    if (name == "ThemeTwoSpawner") MoveTo(environmentSet_2, enviTwoSpawnPoint);
    if (name == "ThemeOneSpawner") MoveTo(environmentSet_1, enviOneSpawnPoint);
  }
  bool WantsUpdate() const override { return false; }

 private:
  static void MoveTo(const Ref<GameObject>& piece, const Ref<GameObject>& point) {
    if (piece && point) piece->transform().SetPosition(point->transform().Position());
  }
};

}  // namespace tethered
