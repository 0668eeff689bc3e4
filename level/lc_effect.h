#pragma once
// The celebration at the finish.
#include <vector>

#include "platform/engine.h"

namespace tethered {

class LCEffect : public Component {
 public:
  static Ref<LCEffect> _instance;
  std::vector<Ref<GameObject>> levelCompleteEffect;

  void Awake() override { _instance = refAs<LCEffect>(); }
  bool WantsUpdate() const override { return false; }
  void ShowLevelCompleteEffect();
  void HideLevelCompleteEffect();

  TETHERED_OPERATIONS(LCEffect, {"ShowLevelCompleteEffect", &LCEffect::ShowLevelCompleteEffect},
                      {"HideLevelCompleteEffect", &LCEffect::HideLevelCompleteEffect})
};

}  // namespace tethered
