/*
 * Starts a pop from zero x and y scale for each element present.
 */
#include "uimotion/scale_ui.h"

namespace tethered {

void ScaleUI::OnEnable() {
  for (size_t i = 0; i < buttons.size(); ++i) {
    GameObject* element = buttons[i].get();
    if (!element) continue;
    // With delay 1 and buttonQueDelay 0.2 the waits run 0.2, 0.4, 0.6; a null entry still uses up
    // its step.
    const double wait = (static_cast<double>(delay) + static_cast<double>(i)) * buttonQueDelay;
    tween::ScaleFrom(*element, {{"x", 0},
                                {"y", 0},
                                {"time", time},
                                {"ignoretimescale", true},
                                {"islocal", true},
                                {"delay", wait},
                                {"unscaleddelay", unscaledTime},
                                {"easetype", easetype}});
  }
}

}  // namespace tethered
