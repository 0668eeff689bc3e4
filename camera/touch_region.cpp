#include "camera/touch_region.h"

namespace tethered {

Ref<TouchRegion> TouchRegion::Instance;

void TouchRegion::Update() {
  if (engine().ui().Touches().size() <= 1) ControlsReleased = false;
}

void TouchRegion::OnPointerDown(const PointerEvent& /*event*/) { ControlsPressed = true; }

void TouchRegion::OnPointerUp(const PointerEvent& /*event*/) {
  ControlsPressed = false;
  ControlsReleased = true;
}

}  // namespace tethered
