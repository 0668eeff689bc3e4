/*
 * Starts one ScaleBy tween whose factors multiply the element's scale: from 0.5, an X of 1.3 peaks
 * at 0.65.
 */
#include "uimotion/ping_pong.h"

namespace tethered {

void PingPong::Start() {
  tween::ScaleBy(gameObject(), {{"x", X},
                                {"y", Y},
                                {"time", time},
                                {"loopType", tween::LoopType::pingPong},
                                {"islocal", true},
                                {"easeType", effectType}});
}

}  // namespace tethered
