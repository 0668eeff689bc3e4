#pragma once
// Pop-in of a row of interface elements by scale, staggered, each time the row is shown. Once
// its delay is over a pop runs on even while the game is paused.
#include <vector>

#include "platform/engine.h"
#include "platform/tween.h"

namespace tethered {

class ScaleUI : public Component {
 public:
  std::vector<Ref<GameObject>> buttons;  // in order of arrival
  float time = 0.5f;                     // seconds per pop
  float delay = 1;                       // stagger offset, in steps
  float buttonQueDelay = 0.2f;           // seconds per stagger step
  tween::Ease easetype = tween::Ease::easeOutBack;
  // The stagger counts unscaled time too: set on pages that may show while the game is stopped.
  bool unscaledTime = false;

  void OnEnable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
