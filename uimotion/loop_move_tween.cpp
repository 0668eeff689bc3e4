/*
 * Starts one linear ping-pong tween in local space and leaves the motion to it, so no per-frame
 * update is needed.
 */
#include "uimotion/loop_move_tween.h"

#include "platform/tween.h"

namespace tethered {

void LoopMoveTween::Start() {
  tween::MoveTo(gameObject(), {{"y", y},
                               {"time", 1},
                               {"islocal", true},
                               {"looptype", tween::LoopType::pingPong},
                               {"easetype", tween::Ease::linear}});
}

}  // namespace tethered
