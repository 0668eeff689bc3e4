#pragma once
// The chase camera that follows a vehicle, or a chained pair of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ref.h"

namespace tethered {

// Follows a vehicle body from behind and above, smoothly, never sinking into the course. With a
// partner it frames the pair: it aims between the two bodies and stands back far enough that
// both fit across the view of the camera beneath it, whatever the screen's shape. With a path
// (the course's centre line) it faces along the road a little ahead of the pair, so it turns
// into a bend before the bodies do instead of trailing their heading.
class ChaseCamera : public Component {
 public:
  Ref<GameObject> target;
  Ref<GameObject> partner;      // optional: framed with the target while it stays near
  float distance = 7;           // metres behind, at the least
  float height = 2.6f;          // metres above the body
  float lookHeight = 1.0f;      // aims this far above the body's origin
  float lookAhead = 0;          // and this far ahead of it along the heading
  float positionSmoothing = 5;  // 1/s; higher follows tighter
  float rotationSmoothing = 4;  // 1/s for the heading it sits behind
  float clearance = 1.2f;       // kept above whatever static surface is below
  // Framing a pair: metres of road across the pair that must fit (their spread plus their
  // bodies) and the part of the view's half-width they may take.
  float pairWidth = 7.5f;
  float pairFill = 0.55f;
  // Where between the target (0) and the partner (1) it aims: past the middle when the partner
  // is the bigger of the two, so both bodies keep clear of the screen's edges alike.
  float partnerShare = 0.5f;
  float partnerReach = 14;  // metres; a partner farther away (fallen, torn off) is let go
  float pathLead = 12;      // metres along the path ahead of the pair that the heading aims at
  float pathReach = 12;     // metres; farther from the path than this it follows the body instead
  uint32_t courseLayers = kAllLayers;

  void SetTarget(GameObject* body);
  void SetPartner(GameObject* body);
  // World points along the road from its beginning to its end; empty: follow the body's heading.
  void SetPath(std::vector<Vec3> points);
  void Snap();  // jumps to the resting place behind the target

  void LateUpdate() override;

 private:
  struct Aim {
    Vec3 want;  // where the camera would stand
    Vec3 look;  // what it looks at
  };
  Aim Desired(float dt, bool snap);
  Vec3 Focus(float dt, bool snap);
  bool PathHeading(Vec3 focus, bool snap, float* heading);
  float FitDistance() const;

  std::vector<Vec3> path_;
  std::vector<float> pathDistance_;  // metres from the path's beginning to each point
  size_t pathIndex_ = 0;             // the segment nearest the pair last frame
  Vec3 focus_{};                     // smoothed point between the bodies
  Vec3 partnerOffset_{};             // from the target to the partner, as last seen near
  float partnerWeight_ = 0;          // 0: the target alone, 1: the pair's middle
  float heading_ = 0;                // radians, yaw it sits behind
  bool placed_ = false;
};

}  // namespace tethered
