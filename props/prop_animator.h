#pragma once
// The animation controller of a course prop: while enabled it moves and turns its object from
// the pose it woke in by `moveBy` and `turnBy` over `duration` seconds of game time, once or
// back and forth. Designers leave it disabled until something starts it.
#include "platform/engine.h"

namespace tethered {

class PropAnimator : public Component {
 public:
  Vec3 moveBy{};  // local units
  Vec3 turnBy{};  // local Euler degrees
  float duration = 1;
  bool pingPong = false;

  void Awake() override;
  void Update() override;
  float Progress() const { return elapsed_; }  // seconds played

 private:
  Vec3 startPosition_{};
  Vec3 startEuler_{};
  float elapsed_ = 0;
};

}  // namespace tethered
