/*
 * Turns a list of points into a path that can be queried by distance travelled. Setting the path
 * removes repeated points, builds the running distance table and works out a bend speed limit for
 * each point; the queries all read those tables, so the path has to be set first. Projecting a
 * position gives the distance along the path, which the point, tangent and speed queries then
 * take. Projection also remembers the segment it found, so successive calls influence each other
 * until a new path clears that memory.
 */
#include "runtime/vehicle/path_follower.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tethered::vehicle {
namespace {

constexpr float kBendWindow = 6;        // metres either side over which a bend is measured
constexpr float kRelocateDistance = 8;  // further than this from the last answer: search all
constexpr float kEndMargin = 3;         // stop this far before the end of an open path
constexpr float kInf = std::numeric_limits<float>::infinity();

float HeadingXZ(Vec3 d) { return std::atan2(d.x, d.z); }

// Signed turn from a to b, in [-pi, pi) for headings from atan2. Adding 3 pi keeps the fmod
// argument positive: from 3 to -3 gives -6 + 9.42 = 3.42, less pi is 0.28, the short way across
// the seam.
float AngleDiff(float a, float b) {
  float d = std::fmod(b - a + 3 * 3.14159265f, 2 * 3.14159265f) - 3.14159265f;
  return d;
}

}  // namespace

void PathFollower::SetPath(std::vector<Vec3> points, bool loop, float cornerAccel) {
  // Repeated points would give zero-length segments without a direction.
  points_.clear();
  for (Vec3 p : points)
    if (points_.empty() || (p - points_.back()).Length() > 1e-3f) points_.push_back(p);
  // Two points cannot enclose a loop, so they are followed as an open path. A real loop is stored
  // with its first point repeated at the end, so the closing stretch is an ordinary segment.
  loop_ = loop && points_.size() > 2;
  if (loop_ && (points_.front() - points_.back()).Length() > 1e-3f)
    points_.push_back(points_.front());
  cum_.assign(points_.size(), 0);
  for (size_t i = 1; i < points_.size(); ++i)
    cum_[i] = cum_[i - 1] + (points_[i] - points_[i - 1]).Length();
  total_ = cum_.empty() ? 0 : cum_.back();
  hint_ = -1;

  // Bend limit at each point: heading change within the window, over the window's length.
  const size_t n = points_.size();
  std::vector<float> turn(n, 0);
  for (size_t i = 0; i < n; ++i) {
    size_t prev = i, next = i;
    if (i > 0 && i + 1 < n)
      prev = i - 1, next = i + 1;
    else if (loop_ && n > 2 && (i == 0 || i + 1 == n))
      prev = n - 2, next = 1;
    if (prev == i) continue;
    Vec3 a = points_[i] - points_[prev], b = points_[next] - points_[i];
    if (std::hypot(a.x, a.z) < 1e-4f || std::hypot(b.x, b.z) < 1e-4f) continue;
    turn[i] = std::fabs(AngleDiff(HeadingXZ(a), HeadingXZ(b)));
  }
  // Without this the corner at the seam would be summed twice.
  if (loop_ && n > 1) turn[n - 1] = 0;  // the closing point repeats the first
  vertexSpeed_.assign(n, kInf);
  for (size_t i = 0; i < n; ++i) {
    float sum = 0, lo = cum_[i], hi = cum_[i];
    for (size_t j = 0; j < n; ++j) {
      float d = cum_[j] - cum_[i];
      if (loop_) {
        // On a loop, measure the shorter way round, so bends on both sides of the seam share a
        // window.
        if (d > total_ / 2) d -= total_;
        if (d < -total_ / 2) d += total_;
      }
      if (std::fabs(d) > kBendWindow) continue;
      sum += turn[j];
      lo = std::min(lo, cum_[i] + d);
      hi = std::max(hi, cum_[i] + d);
    }
    float span = std::max(hi - lo, 1.0f);
    // A lone corner has no extent of its own, so its turn is spread over the full window, or the
    // whole path if shorter. A 90 degree corner gives 1.57 / 12 = 0.131 rad/m; at 4 m/s^2 the
    // limit is sqrt(4 / 0.131), about 5.5 m/s.
    span = std::max(span, std::min(2 * kBendWindow, total_));
    float curvature = sum / span;
    if (curvature > 1e-4f) vertexSpeed_[i] = std::sqrt(cornerAccel / curvature);
  }
}

float PathFollower::Wrap(float s) const {
  if (loop_ && total_ > 0) {
    s = std::fmod(s, total_);
    if (s < 0) s += total_;
    return s;
  }
  return std::clamp(s, 0.0f, total_);
}

// Needs at least two points. The search finds the first point beyond s and steps back one; the
// clamp makes the very end of an open path belong to the last segment.
int PathFollower::SegmentAt(float s) const {
  s = Wrap(s);
  auto it = std::upper_bound(cum_.begin(), cum_.end(), s);
  int i = static_cast<int>(it - cum_.begin()) - 1;
  return std::clamp(i, 0, static_cast<int>(points_.size()) - 2);
}

Vec3 PathFollower::PointAt(float s) const {
  if (points_.empty()) return {};
  if (points_.size() == 1) return points_[0];
  s = Wrap(s);
  int i = SegmentAt(s);
  float len = cum_[i + 1] - cum_[i];
  float t = len > 0 ? (s - cum_[i]) / len : 0;
  return Vec3::Lerp(points_[i], points_[i + 1], std::clamp(t, 0.0f, 1.0f));
}

Vec3 PathFollower::TangentAt(float s) const {
  if (points_.size() < 2) return {0, 0, 1};
  int i = SegmentAt(s);
  return (points_[i + 1] - points_[i]).Normalized();
}

PathFollower::Projection PathFollower::Project(Vec3 p) {
  Projection best;
  best.distance = kInf;
  if (points_.size() < 2) return best;
  const int segs = static_cast<int>(points_.size()) - 1;
  auto test = [&](int i) {
    Vec3 a = points_[i], b = points_[i + 1];
    Vec3 ab = b - a;
    float len2 = ab.Dot(ab);
    float t = len2 > 0 ? std::clamp((p - a).Dot(ab) / len2, 0.0f, 1.0f) : 0;
    Vec3 q = a + ab * t;
    float d = (p - q).Length();
    if (d < best.distance) {
      best.distance = d;
      best.point = q;
      best.s = cum_[i] + std::sqrt(len2) * t;
      return true;
    }
    return false;
  };
  int found = -1;
  if (hint_ >= 0) {
    // The window reaches further ahead than back because travel is expected forwards. On a loop it
    // wraps, and a short loop merely tests some segments twice.
    for (int k = -10; k <= 30; ++k) {
      int i = hint_ + k;
      if (loop_)
        i = ((i % segs) + segs) % segs;
      else if (i < 0 || i >= segs)
        continue;
      if (test(i)) found = i;
    }
  }
  // The full search keeps the window's best answer, so only a strictly nearer segment replaces it.
  if (found < 0 || best.distance > kRelocateDistance) {
    for (int i = 0; i < segs; ++i)
      if (test(i)) found = i;
  }
  hint_ = found;
  return best;
}

// Each bend ahead allows sqrt(limit^2 + 2 * decel * distance) here, and the lowest wins: a 5 m/s
// bend 20 m away at 4 m/s^2 allows sqrt(25 + 160), about 13.6 m/s. A loop without bends yields
// infinity, so the caller must apply its own cap.
float PathFollower::AllowedSpeed(float s, float horizon, float decel) const {
  if (points_.size() < 2) return 0;
  float v = kInf;
  const int n = static_cast<int>(points_.size());
  const int seg = SegmentAt(s);
  const float base = Wrap(s);
  for (int step = 1; step < n; ++step) {
    int k = seg + step;
    float extra = 0;
    if (k > n - 1) {
      if (!loop_) break;
      // Skips index 0, since the closing point already stood for it; total_ carries the distance
      // past the seam.
      k -= n - 1;
      extra = total_;
    }
    float d = cum_[k] + extra - base;
    if (d > horizon) break;
    if (d < 0) continue;
    if (std::isfinite(vertexSpeed_[k]))
      v = std::min(v, std::sqrt(vertexSpeed_[k] * vertexSpeed_[k] + 2 * decel * d));
  }
  // The bend being driven through now limits as well.
  if (std::isfinite(vertexSpeed_[seg])) v = std::min(v, vertexSpeed_[seg]);
  // The end limits speed even beyond the horizon. With 11 m left and 4 m/s^2, 8 m are usable,
  // giving 8 m/s.
  if (!loop_) v = std::min(v, std::sqrt(2 * decel * std::max(0.0f, total_ - base - kEndMargin)));
  return v;
}

}  // namespace tethered::vehicle
