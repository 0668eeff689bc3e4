/*
 * Turns a world point into its nearest place on the course's centre line, and a distance along the
 * line back into a point. Both walks add up segment lengths from the first point, so their
 * distances agree.
 */
#include "level/course_info.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tethered {

CourseInfo::Nearest CourseInfo::NearestTo(Vec3 p) const {
  Nearest best;
  float bestD2 = std::numeric_limits<float>::max();
  float walked = 0;
  for (size_t i = 0; i + 1 < centreLine.size(); ++i) {
    Vec3 a = centreLine[i], b = centreLine[i + 1];
    Vec3 ab = b - a;
    float len2 = ab.Dot(ab);
    float len = std::sqrt(len2);
    // The clamp keeps the nearest point within this segment; a zero-length one uses its start,
    // avoiding a division by zero.
    float t = len2 > 0 ? std::clamp((p - a).Dot(ab) / len2, 0.0f, 1.0f) : 0;
    Vec3 q = a + ab * t;
    Vec3 d = p - q;
    float d2 = d.Dot(d);
    if (d2 < bestD2) {
      bestD2 = d2;
      best.point = q;
      best.direction = len > 0 ? ab * (1 / len) : Vec3{0, 0, 1};
      best.distance = walked + len * t;
      // Direction (0,0,1) gives right (1,0,0), so side is positive towards greater x.
      Vec3 right = Vec3{best.direction.z, 0, -best.direction.x}.Normalized();
      best.side = d.Dot(right);
    }
    walked += len;
  }
  return best;
}

Vec3 CourseInfo::PointAt(float distance) const {
  if (centreLine.empty()) return {};
  float walked = 0;
  for (size_t i = 0; i + 1 < centreLine.size(); ++i) {
    float len = (centreLine[i + 1] - centreLine[i]).Length();
    if (walked + len >= distance && len > 0)
      return Vec3::Lerp(centreLine[i], centreLine[i + 1], (distance - walked) / len);
    walked += len;
  }
  return centreLine.back();
}

}  // namespace tethered
