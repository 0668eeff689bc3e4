#pragma once
#include "platform/engine.h"

namespace tethered {

// Marks its scene object to survive scene loads. It does not look for copies of itself.
class KeepAcrossScenes : public Component {
 public:
  void Awake() override { engine().DontDestroyOnLoad(gameObject()); }
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
