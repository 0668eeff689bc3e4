#pragma once
// The screen area whose press lets a finger turn the orbit rig.
#include "platform/engine.h"
#include "platform/instance.h"
#include "platform/ui.h"

namespace tethered {

class TouchRegion : public Component {
 public:
  static constexpr Registered<TouchRegion> Instance{};
  bool ControlsPressed = false;
  // Stays set only while two or more touches remain after a release.
  bool ControlsReleased = false;
  bool Enter = false;

  void Awake() override { engine().Provide(refAs<TouchRegion>()); }
  void Update() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
};

}  // namespace tethered
