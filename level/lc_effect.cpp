/*
 * Switches each object of the finish celebration on, then off again through a delayed call made by
 * name.
 */
#include "level/lc_effect.h"

namespace tethered {

void LCEffect::ShowLevelCompleteEffect() {
  for (auto& o : levelCompleteEffect)
    if (auto* p = o.get()) p->SetActive(true);
  Invoke("HideLevelCompleteEffect", 10);
}

void LCEffect::HideLevelCompleteEffect() {
  for (auto& o : levelCompleteEffect)
    if (auto* p = o.get()) p->SetActive(false);
}

}  // namespace tethered
