/*
 * Holds the objects to celebrate with and registers itself with the engine on waking, so the
 * finish trigger can reach it through `_instance`.
 */
#pragma once
// The celebration at the finish.
#include <vector>

#include "platform/engine.h"
#include "platform/instance.h"

namespace tethered {

class LCEffect : public Component {
 public:
  static constexpr Registered<LCEffect> _instance{};
  std::vector<Ref<GameObject>> levelCompleteEffect;

  void Awake() override { engine().Provide(refAs<LCEffect>()); }
  bool WantsUpdate() const override { return false; }
  void ShowLevelCompleteEffect();
  void HideLevelCompleteEffect();

  // The delayed hide is invoked by string, so its name here must match.
  TETHERED_OPERATIONS(LCEffect, {"ShowLevelCompleteEffect", &LCEffect::ShowLevelCompleteEffect},
                      {"HideLevelCompleteEffect", &LCEffect::HideLevelCompleteEffect})
};

}  // namespace tethered
