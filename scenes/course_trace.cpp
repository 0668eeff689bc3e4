#include "scenes/course_trace.h"

#include <algorithm>
#include <cmath>

namespace tethered::scenes {

namespace {

float Smooth(float u) {
  u = std::clamp(u, 0.0f, 1.0f);
  return u * u * (3 - 2 * u);
}

// 0 at both ends of a piece of length `plan`, 1 in its middle, easing over `ramp` metres.
float EaseInOut(float x, float plan, float ramp) {
  if (ramp <= 0) return 1;
  return std::min(Smooth(x / ramp), Smooth((plan - x) / ramp));
}

// How finely a piece is cut: finer where it bends, climbs or narrows.
int SegmentsOf(const CoursePiece& p) {
  const float plan = p.PlanLength();
  float step = 10;
  switch (p.type) {
    case PieceType::Straight:
      step = 10;
      break;
    case PieceType::Narrow:
      step = 2;
      break;
    case PieceType::Ramp:
    case PieceType::Drop:
      step = 1.5f;
      break;
    case PieceType::Bend:
      // At most 2 degrees of heading per segment.
      step = std::min(2.0f, p.radius * 2 * kDegToRad);
      break;
    case PieceType::BankedBend:
      // Finer: the surface twists as the bank comes and goes.
      step = std::min(1.0f, p.radius * 1 * kDegToRad);
      break;
  }
  return std::max(1, static_cast<int>(std::ceil(plan / step)));
}

// The stations of one piece from `from` (which it repeats as its first), its distances scaled
// so the piece measures exactly its PathLength.
std::vector<CourseStation> TracePiece(const CoursePiece& p, const CourseStation& from,
                                      float roadWidth) {
  const float plan = p.PlanLength();
  const int n = SegmentsOf(p);
  const bool bend = p.type == PieceType::Bend || p.type == PieceType::BankedBend;
  const float turn = p.right ? 1.0f : -1.0f;
  const Vec3 fwd0{std::sin(from.heading), 0, std::cos(from.heading)};
  const Vec3 right0{std::cos(from.heading), 0, -std::sin(from.heading)};
  std::vector<CourseStation> out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const float x = plan * static_cast<float>(i) / static_cast<float>(n);
    CourseStation s;
    s.width = roadWidth;
    if (bend) {
      const float theta = x / p.radius;
      s.heading = from.heading + turn * theta;
      s.pos = from.pos + fwd0 * (p.radius * std::sin(theta)) +
              right0 * (turn * p.radius * (1 - std::cos(theta)));
    } else {
      s.heading = from.heading;
      s.pos = from.pos + fwd0 * x;
    }
    s.pos.y = from.pos.y + p.HeightAt(x);
    s.slope = p.SlopeAt(x);
    if (p.type == PieceType::BankedBend)
      s.bank = turn * p.bankAngle * kDegToRad * EaseInOut(x, plan, std::min(0.3f * plan, 25.0f));
    if (p.type == PieceType::Narrow)
      s.width = roadWidth - (roadWidth - p.width) * EaseInOut(x, plan, std::min(10.0f, plan / 4));
    out.push_back(s);
  }
  out.front() = from;  // exactly shared, so no seam opens between pieces
  std::vector<float> cum(out.size(), 0);
  for (size_t i = 1; i < out.size(); ++i)
    cum[i] = cum[i - 1] + (out[i].pos - out[i - 1].pos).Length();
  const float total = std::max(cum.back(), 1e-6f);
  const float path = p.PathLength();
  for (size_t i = 0; i < out.size(); ++i) out[i].distance = from.distance + path * cum[i] / total;
  return out;
}

}  // namespace

CourseTrace TraceCourse(const LevelFile& level) {
  CourseTrace t;
  CourseStation at;
  at.pos = {0, level.deckHeight, 0};
  at.width = level.roadWidth;
  for (const CoursePiece& p : level.pieces) {
    t.pieces.push_back(TracePiece(p, at, level.roadWidth));
    at = t.pieces.back().back();
  }
  CoursePiece runOut;
  runOut.type = PieceType::Straight;
  runOut.length = level.runOut;
  t.pieces.push_back(TracePiece(runOut, at, level.roadWidth));
  t.finish = std::min(level.FinishDistance(), at.distance);
  t.end = t.pieces.back().back().distance;
  return t;
}

}  // namespace tethered::scenes
