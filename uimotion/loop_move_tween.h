#pragma once
// A floating bob between the element's local height and `y`, one way per second, forever, on
// scaled time.
#include "platform/engine.h"

namespace tethered {

class LoopMoveTween : public Component {
 public:
  float y = 2;  // local height of the far end of the bob

  void Start() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
