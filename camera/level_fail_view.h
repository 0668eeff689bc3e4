#pragma once
// On the level-fail page: shows the orbit rig over the player's vehicle while the page is up.
#include "platform/engine.h"

namespace tethered {

class LevelFailView : public Component {
 public:
  Ref<GameObject> orbitAnchor;  // parent of the orbit rig; hidden until the page shows

  void OnEnable() override;
  void OnDisable() override;
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
