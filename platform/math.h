#pragma once
// Small value types shared by the engine and the game.
#include <cmath>

namespace tethered {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr float Dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr Vec3 Cross(Vec3 o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  float Length() const { return std::sqrt(Dot(*this)); }
  Vec3 Normalized() const {
    float l = Length();
    return l > 1e-12f ? *this / l : Vec3{};
  }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

// Unit quaternion. Euler angles are in degrees and apply Z, then X, then Y (yaw outermost),
// the usual convention for a Y-up world.
struct Quat {
  float w = 1, x = 0, y = 0, z = 0;
  constexpr Quat() = default;
  constexpr Quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
  static Quat AngleAxis(float degrees, Vec3 axis);
  static Quat Euler(Vec3 degrees);
  // Euler from the sines and cosines of the half angles, for callers that turn one axis at a
  // time and keep the others' (exactly what Euler gives for the same angles).
  static void HalfAngle(float degrees, float& sine, float& cosine);
  static constexpr Quat EulerFromHalves(Vec3 s, Vec3 c);
  Vec3 ToEuler() const;  // each angle in [0, 360)
  Quat operator*(Quat o) const;
  Vec3 Rotate(Vec3 v) const;
  Quat Inverse() const { return {w, -x, -y, -z}; }
  Quat Normalized() const;
  static Quat Slerp(Quat a, Quat b, float t);
  bool operator==(const Quat&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
};

inline constexpr float kDegToRad = 3.14159265358979f / 180.0f;
inline constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

inline void Quat::HalfAngle(float degrees, float& sine, float& cosine) {
  float h = degrees * kDegToRad * 0.5f;
  sine = std::sin(h);
  cosine = std::cos(h);
}

constexpr Quat Quat::EulerFromHalves(Vec3 s, Vec3 c) {
  // Z first, then X, then Y: AngleAxis(y) * AngleAxis(x) * AngleAxis(z) written out term for
  // term in the same order, so it rounds the same without the zero terms.
  const float a = c.y * c.x, b = c.y * s.x, d = s.y * c.x, e = s.y * s.x;
  return {a * c.z + e * s.z, b * c.z + d * s.z, d * c.z - b * s.z, a * s.z - e * c.z};
}

}  // namespace tethered
