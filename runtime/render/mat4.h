/*
 * Builds and combines the transforms that carry points from model space through world and view
 * space to clip space. Vectors are columns, so in a product the right-hand matrix acts first:
 * projection * view * model applies the model placement before the camera. The builders start from
 * an identity matrix and overwrite only the entries that differ, so an entry they leave alone
 * keeps its identity value. Inverse undoes such a chain, while ViewMatrix takes a cheaper route
 * that works for rotation and translation alone.
 */
#pragma once
// Column-major 4x4 matrices for the renderer. The world is left-handed (x right, y up, z
// forward); view space keeps that orientation and the projection maps it to GL's clip space.
#include <cmath>

#include "platform/math.h"

namespace tethered::render {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

  // Storage runs down the columns, so the translation at (0,3), (1,3), (2,3) sits in m[12], m[13],
  // m[14].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    // The result goes into a separate matrix because each entry reads a whole row and column of
    // the inputs; this keeps a = a * b correct.
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  // Takes w as 1 and never computes the bottom row, so it suits affine matrices; a projection
  // needs TransformHomogeneous and a divide.
  Vec3 TransformPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Takes w as 0, so translation drops out. Scale still applies, and the result is not normalised.
  Vec3 TransformVector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
  }
  // Homogeneous transform; w is returned separately for the perspective divide.
  void TransformHomogeneous(Vec3 p, float out[4]) const {
    for (int r = 0; r < 4; ++r)
      out[r] = at(r, 0) * p.x + at(r, 1) * p.y + at(r, 2) * p.z + at(r, 3);
  }
};

// Rotation matrix of a unit quaternion, matching q * v * q^-1.
inline Mat4 RotationMatrix(Quat q) {
  // The quaternion must have unit length, or the matrix scales as well as rotates. For 90 degrees
  // about y, y and w are both about 0.707, so at(0,2) becomes 1 and forward (0,0,1) turns to right
  // (1,0,0).
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Mat4 r;
  r.at(0, 0) = 1 - 2 * (y * y + z * z);
  r.at(0, 1) = 2 * (x * y - w * z);
  r.at(0, 2) = 2 * (x * z + w * y);
  r.at(1, 0) = 2 * (x * y + w * z);
  r.at(1, 1) = 1 - 2 * (x * x + z * z);
  r.at(1, 2) = 2 * (y * z - w * x);
  r.at(2, 0) = 2 * (x * z - w * y);
  r.at(2, 1) = 2 * (y * z + w * x);
  r.at(2, 2) = 1 - 2 * (x * x + y * y);
  return r;
}

inline Mat4 TRS(Vec3 t, Quat q, Vec3 s) {
  Mat4 r = RotationMatrix(q);
  // Scaling whole columns equals multiplying by a scale matrix on the right, so a point is scaled
  // along its own axes first, then rotated, then moved.
  for (int row = 0; row < 3; ++row) {
    r.at(row, 0) *= s.x;
    r.at(row, 1) *= s.y;
    r.at(row, 2) *= s.z;
  }
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// World to view: the inverse of the camera's rigid placement (scale is ignored, as cameras do).
inline Mat4 ViewMatrix(Vec3 eye, Quat rotation) {
  Mat4 rt = RotationMatrix(rotation);
  Mat4 v;
  // The inverse of a pure rotation is its transpose, so no general inverse is needed.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) v.at(r, c) = rt.at(c, r);
  // These rows use the rotation just written above, so they must come after it. They make the eye
  // itself land on the view-space origin.
  v.at(0, 3) = -(v.at(0, 0) * eye.x + v.at(0, 1) * eye.y + v.at(0, 2) * eye.z);
  v.at(1, 3) = -(v.at(1, 0) * eye.x + v.at(1, 1) * eye.y + v.at(1, 2) * eye.z);
  v.at(2, 3) = -(v.at(2, 0) * eye.x + v.at(2, 1) * eye.y + v.at(2, 2) * eye.z);
  return v;
}

// Perspective for a view looking down +z: depth near..far maps to -1..1.
inline Mat4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  // Cotangent of half the vertical angle: 90 degrees gives 1, a narrower view gives more and
  // magnifies. Aspect must not be zero and nearZ must differ from farZ.
  const float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  // With near 1 and far 3 this entry is 2 and the next is -3: z = 1 gives (2 - 3) / 1 = -1, and z
  // = 3 gives (6 - 3) / 3 = 1.
  p.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
  p.at(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
  // Clip w becomes the view depth, which makes distant things smaller after the divide. The
  // identity's 1 at (3,3) has to be cleared, or w would be depth plus one.
  p.at(3, 2) = 1;
  p.at(3, 3) = 0;
  return p;
}

// Orthographic box of half-height `size` looking down +z.
inline Mat4 Orthographic(float size, float aspect, float nearZ, float farZ) {
  Mat4 p;
  // Size 5 with aspect 2 shows 10 units to either side and 5 up and down. The bottom row stays
  // that of the identity, so w is 1 and depth has no effect on size.
  p.at(0, 0) = 1 / (size * aspect);
  p.at(1, 1) = 1 / size;
  p.at(2, 2) = 2 / (farZ - nearZ);
  p.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
  return p;
}

// Full inverse (general 4x4), for turning clip positions back into view rays.
inline Mat4 Inverse(const Mat4& a) {
  // The terms below form the adjugate: signed 3x3 determinants, already transposed, still to be
  // divided by the determinant.
  const float* m = a.m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first column of the input, reusing the cofactors in the first row of the
  // adjugate.
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Mat4 r;
  // A matrix that is singular or nearly so yields the identity, so callers get finite numbers but
  // no sign that the inversion failed.
  if (std::fabs(det) < 1e-20f) return r;
  det = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
  return r;
}

}  // namespace tethered::render
