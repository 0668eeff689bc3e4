/*
 * Builds, combines, applies and blends rotation quaternions, and converts them to Euler angles in
 * degrees. Rotate expects a unit quaternion, while ToEuler normalises its own copy first.
 */
#include "platform/math.h"

#include <algorithm>

namespace tethered {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  float h = degrees * kDegToRad * 0.5f;
  float s = std::sin(h);
  return {std::cos(h), n.x * s, n.y * s, n.z * s};
}

Quat Quat::Euler(Vec3 d) {
  Vec3 s, c;
  HalfAngle(d.x, s.x, c.x);
  HalfAngle(d.y, s.y, c.y);
  HalfAngle(d.z, s.z, c.z);
  return EulerFromHalves(s, c);
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360 in float; this brings it
  // back to 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

Vec3 Quat::ToEuler() const {
  Quat q = Normalized();
  // Rotation matrix entries of q for the Y*X*Z order.
  float m12 = 2 * (q.y * q.z - q.w * q.x);  // -sin(x)
  // Rounding can push the value just past 1, where asin gives NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Beyond about 89.7 degrees of x, the y and z turns share nearly one axis and the terms below
  // approach zero. The other branch gives the whole turn to y and sets z to 0.
  if (std::fabs(sx) < 0.99999f) {
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    y = std::atan2(-m20, m00);
    z = 0;
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quat Quat::operator*(Quat o) const {
  return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

Vec3 Quat::Rotate(Vec3 v) const {
  Vec3 u{x, y, z};
  // For 90 degrees about z (w = z = 0.7071) and v = (1, 0, 0), t is (0, 1.414, 0); the sum below
  // is (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
  Vec3 t = u.Cross(v) * 2.0f;
  return v + t * w + u.Cross(t);
}

Quat Quat::Normalized() const {
  float l = std::sqrt(w * w + x * x + y * y + z * z);
  if (l < 1e-12f) return {};
  return {w / l, x / l, y / l, z / l};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  // q and -q are the same rotation; flipping one takes the shorter arc.
  if (d < 0) {
    b = {-b.w, -b.x, -b.y, -b.z};
    d = -d;
  }
  // Near d = 1 the division by sin(th) loses precision, so blend linearly and normalise.
  if (d > 0.9995f) {
    return Quat{a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                a.z + (b.z - a.z) * t}
        .Normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
}

}  // namespace tethered
