#pragma once
// The course's centre line on the level object, for whatever follows the road (the autoplay
// driver, map cameras).
#include <vector>

#include "platform/engine.h"

namespace tethered {

class CourseInfo : public Component {
 public:
  std::vector<Vec3> centreLine;  // world points from the start to the end of the run-out
  float length = 0;              // start to finish, metres
  float laneOffset = 2.5f;       // lanes' centres either side of the centre line

  struct Nearest {
    Vec3 point;          // on the centre line
    Vec3 direction;      // along the course
    float distance = 0;  // along the centre line from its start
    float side = 0;      // signed distance to the right of the centre line
  };
  Nearest NearestTo(Vec3 position) const;
  Vec3 PointAt(float distance) const;  // on the centre line
  bool WantsUpdate() const override { return false; }
};

}  // namespace tethered
