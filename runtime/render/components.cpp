// The render components' own logic: registration, camera projections, material slots.
#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/render.h"
#include "runtime/render/camera_math.h"
#include "runtime/render/render_system.h"

namespace tethered {

namespace {
// An empty name counts as the main texture, so callers may leave the property out.
bool IsMainTexture(std::string_view property) {
  return property.empty() || property == "_MainTex" || property == "_BaseMap";
}
}  // namespace

void Material::SetTextureOffset(std::string_view property, Vec2 offset) {
  // Other slots (normal maps, detail) are not drawn, so their offsets have nothing to move.
  if (IsMainTexture(property)) textureOffset = offset;
}

Vec2 Material::GetTextureOffset(std::string_view property) const {
  return IsMainTexture(property) ? textureOffset : Vec2{};
}

void MeshRenderer::Awake() { engine().Get<RenderSystem>().Register(*this); }
void Light::Awake() { engine().Get<RenderSystem>().Register(*this); }
void Camera::Awake() { engine().Get<RenderSystem>().Register(*this); }

// Size in pixels of the part of the target this camera covers. A 1920x1080 screen with a viewport
// 0.5 wide and 1 high gives 960x1080. Both results are at least 1, which lets Aspect divide
// without a check.
Vec2 Camera::PixelSize() const {
  Vec2 full;
  if (!targetTexture.name.empty())
    full = {static_cast<float>(std::max(targetTexture.width, 1)),
            static_cast<float>(std::max(targetTexture.height, 1))};
  else
    full = engine().Get<UISystem>().ScreenSize();
  if (full.x <= 0 || full.y <= 0) full = kReferenceResolution;
  return {std::max(full.x * viewport.w, 1.0f), std::max(full.y * viewport.h, 1.0f)};
}

float Camera::Aspect() const {
  const Vec2 s = PixelSize();
  return s.x / s.y;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  const render::CameraMatrices m = render::MatricesOf(*this, Aspect());
  const Vec3 v = m.view.TransformPoint(world);
  float clip[4];
  m.projection.TransformHomogeneous(v, clip);
  float w = clip[3];
  // A point level with the eye can have w near zero; it is pushed to a tiny value of the same sign
  // to keep the divisions finite.
  if (std::fabs(w) < 1e-6f) w = w < 0 ? -1e-6f : 1e-6f;
  // Maps -1..1 to 0..1: clip x 2 with w 4 gives 0.5, then 0.75. The z is view-space depth, not
  // projected depth, which is what ViewportToWorldPoint expects back.
  return {clip[0] / w * 0.5f + 0.5f, clip[1] / w * 0.5f + 0.5f, v.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 p = WorldToViewportPoint(world);
  const Vec2 size = PixelSize();
  Vec2 full = targetTexture.name.empty() ? engine().Get<UISystem>().ScreenSize()
                                         : Vec2{static_cast<float>(targetTexture.width),
                                                static_cast<float>(targetTexture.height)};
  // Offsets by the viewport's corner within the whole target: on a width of 1000 with viewport x
  // and w both 0.5, a point at 0.5 lands at 500 + 250 = 750.
  return {full.x * viewport.x + p.x * size.x, full.y * viewport.y + p.y * size.y, p.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
  const render::CameraMatrices m = render::MatricesOf(*this, Aspect());
  // Back through the projection at the requested distance in front of the camera.
  const render::Mat4 invProj = render::Inverse(m.projection);
  const Vec3 ndc{vp.x * 2 - 1, vp.y * 2 - 1, 1};
  Vec3 dir = invProj.TransformPoint(ndc);
  float h[4];
  invProj.TransformHomogeneous(ndc, h);
  // Undoes the perspective divide; a near-zero w keeps the result of TransformPoint instead.
  if (std::fabs(h[3]) > 1e-12f) dir = Vec3{h[0], h[1], h[2]} / h[3];
  Vec3 viewPoint;
  if (orthographic) {
    // Parallel rays keep x and y at any depth, so only z is replaced.
    viewPoint = {dir.x, dir.y, vp.z};
  } else {
    // Slides along the ray from the eye until its depth is vp.z: (2, 1, 10) at depth 5 scales by
    // 0.5 to (1, 0.5, 5).
    const float scale = dir.z != 0 ? vp.z / dir.z : 0;
    viewPoint = dir * scale;
  }
  return render::Inverse(m.view).TransformPoint(viewPoint);
}

// The first usable camera tagged MainCamera wins at once; otherwise the first usable one in object
// order, or null if there is none.
Camera* Camera::Main(const Engine& engine) {
  Camera* first = nullptr;
  for (auto& o : engine.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    for (Camera* c : o->GetComponents<Camera>()) {
      if (!c->Enabled()) continue;
      if (o->Tag() == "MainCamera") return c;
      if (!first) first = c;
    }
  }
  return first;
}

}  // namespace tethered
