#pragma once
// Geometry of following a polyline: where on it a vehicle is, the point to steer at, and the
// speed its bends allow. Plain math, no physics.
#include <vector>

#include "platform/math.h"

namespace tethered::vehicle {

class PathFollower {
 public:
  // `cornerAccel`: sideways acceleration allowed in bends, m/s^2.
  void SetPath(std::vector<Vec3> points, bool loop, float cornerAccel);
  bool Empty() const { return points_.size() < 2; }
  float Length() const { return total_; }

  struct Projection {
    float s = 0;         // distance along the path
    Vec3 point;          // nearest point on it
    float distance = 0;  // from the query point
  };
  // Nearest point, searched near the previous answer first so a path that crosses itself is
  // followed in order; a query far from the last answer searches the whole path.
  Projection Project(Vec3 p);
  Vec3 PointAt(float s) const;
  Vec3 TangentAt(float s) const;
  // The speed (m/s) the path allows at `s` so that every bend and the end within `horizon`
  // metres can be reached braking at `decel`.
  float AllowedSpeed(float s, float horizon, float decel) const;
  float Remaining(float s) const { return loop_ ? 1e9f : total_ - s; }

 private:
  float Wrap(float s) const;
  int SegmentAt(float s) const;
  std::vector<Vec3> points_;
  std::vector<float> cum_;          // distance at each point
  std::vector<float> vertexSpeed_;  // bend speed limit at each point
  float total_ = 0;
  bool loop_ = false;
  int hint_ = -1;
};

}  // namespace tethered::vehicle
