/*
 * Turns pointer events into the pressed and released flags that the orbit rig reads while it scans
 * touches.
 */
#include "camera/touch_region.h"

namespace tethered {

void TouchRegion::Update() {
  if (engine().Get<UISystem>().Touches().size() <= 1) ControlsReleased = false;
}

void TouchRegion::OnPointerDown(const PointerEvent& /*event*/) { ControlsPressed = true; }

void TouchRegion::OnPointerUp(const PointerEvent& /*event*/) {
  ControlsPressed = false;
  ControlsReleased = true;
}

}  // namespace tethered
