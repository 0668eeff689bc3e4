/*
 * Turns a camera's transform and lens settings into matrices, clamping the settings first so that
 * degenerate values still give a usable projection.
 */
#pragma once
// A camera's view and projection, shared by drawing and the viewport conversions.
#include <algorithm>

#include "platform/render.h"
#include "runtime/render/mat4.h"

namespace tethered::render {

struct CameraMatrices {
  Mat4 view;
  Mat4 projection;
  Vec3 eye;
  Quat rotation;
};

inline CameraMatrices MatricesOf(const Camera& camera, float aspect) {
  CameraMatrices m;
  m.eye = camera.transform().Position();
  m.rotation = camera.transform().Rotation();
  m.view = ViewMatrix(m.eye, m.rotation);
  const float nearZ = std::max(camera.nearClipPlane, 1e-4f);
  // Far stays beyond near so the depth range is not zero: with both at 0, near becomes 0.0001 and
  // far 0.0011.
  const float farZ = std::max(camera.farClipPlane, nearZ + 1e-3f);
  m.projection =
      camera.orthographic
          ? Orthographic(std::max(camera.orthographicSize, 1e-4f), aspect, nearZ, farZ)
          : Perspective(std::clamp(camera.fieldOfView, 1.0f, 179.0f), aspect, nearZ, farZ);
  return m;
}

}  // namespace tethered::render
