#pragma once
// The computer vehicle's place at the chain, and the per-level entries of its driver.
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class AiManager : public Component {
 public:
  static constexpr Registered<AiManager> _instance{};
  Vec3 chainAttachPos{};  // added to the chain's right end to place the computer vehicle
  Ref<GameObject> chainHolder;

  void Awake() override { engine().Provide(refAs<AiManager>()); }
  bool WantsUpdate() const override { return false; }
};

class AIController : public Component {
 public:
  std::vector<Ref<GameObject>> ai;  // index = level number - 1

  void Start() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
