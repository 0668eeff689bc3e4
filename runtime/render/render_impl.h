#pragma once
// The renderer's own state, shared by its three parts: resources (GL objects, textures, fonts,
// registries; render_resources.cpp), the scene pass (lights, shadows, cameras, meshes;
// render_scene.cpp) and the interface pass (canvases, images, text; render_interface.cpp).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render_settings.h"
#include "platform/ui.h"
#include "runtime/render/camera_math.h"
#include "runtime/render/font.h"
#include "runtime/render/gl.h"
#include "runtime/render/image.h"
#include "runtime/render/render_system.h"
#include "runtime/render/shaders.h"

namespace tethered {

using render::Mat4;

namespace render_parts {

constexpr int kMaxPointLights = 8;

struct Mat3 {
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // column-major
};

// Inverse-transpose of the upper 3x3, so normals stay perpendicular under non-uniform scale.
inline Mat3 NormalMatrix(const Mat4& a) {
  const float m00 = a.at(0, 0), m01 = a.at(0, 1), m02 = a.at(0, 2);
  const float m10 = a.at(1, 0), m11 = a.at(1, 1), m12 = a.at(1, 2);
  const float m20 = a.at(2, 0), m21 = a.at(2, 1), m22 = a.at(2, 2);
  const float c00 = m11 * m22 - m12 * m21, c01 = m12 * m20 - m10 * m22, c02 = m10 * m21 - m11 * m20;
  const float c10 = m02 * m21 - m01 * m22, c11 = m00 * m22 - m02 * m20, c12 = m01 * m20 - m00 * m21;
  const float c20 = m01 * m12 - m02 * m11, c21 = m02 * m10 - m00 * m12, c22 = m00 * m11 - m01 * m10;
  float det = m00 * c00 + m01 * c01 + m02 * c02;
  Mat3 r;
  if (std::fabs(det) < 1e-20f) return r;
  det = 1 / det;
  // (A^-1)^T = cofactor matrix / det
  const float v[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.m[col * 3 + row] = v[row][col] * det;
  return r;
}

inline Mat4 LocalMatrix(const Transform& t) {
  return render::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
}

inline Mat4 WorldMatrix(const Transform& t) {
  Mat4 m = LocalMatrix(t);
  for (GameObject* p = t.gameObject().Parent(); p; p = p->Parent())
    m = LocalMatrix(p->transform()) * m;
  return m;
}

// Rows of a view matrix looking along `forward` from `eye`.
inline Mat4 LookAlong(Vec3 eye, Vec3 forward) {
  const Vec3 f = forward.Normalized();
  const Vec3 up0 = std::fabs(f.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  const Vec3 r = up0.Cross(f).Normalized();
  const Vec3 u = f.Cross(r);
  Mat4 v;
  const Vec3 rows[3] = {r, u, f};
  for (int i = 0; i < 3; ++i) {
    v.at(i, 0) = rows[i].x;
    v.at(i, 1) = rows[i].y;
    v.at(i, 2) = rows[i].z;
    v.at(i, 3) = -rows[i].Dot(eye);
  }
  return v;
}

struct Plane {
  float a, b, c, d;
};

struct Frustum {
  Plane planes[6];
  bool Outside(Vec3 p, float radius) const {
    for (const auto& pl : planes)
      if (pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d < -radius) return true;
    return false;
  }
};

inline Frustum FrustumOf(const Mat4& vp) {
  Frustum f;
  auto row = [&](int r) {
    return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
  };
  const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const std::array<float, 4> src[6] = {
      {r3[0] + r0[0], r3[1] + r0[1], r3[2] + r0[2], r3[3] + r0[3]},
      {r3[0] - r0[0], r3[1] - r0[1], r3[2] - r0[2], r3[3] - r0[3]},
      {r3[0] + r1[0], r3[1] + r1[1], r3[2] + r1[2], r3[3] + r1[3]},
      {r3[0] - r1[0], r3[1] - r1[1], r3[2] - r1[2], r3[3] - r1[3]},
      {r3[0] + r2[0], r3[1] + r2[1], r3[2] + r2[2], r3[3] + r2[3]},
      {r3[0] - r2[0], r3[1] - r2[1], r3[2] - r2[2], r3[3] - r2[3]}};
  for (int i = 0; i < 6; ++i) {
    const float len =
        std::sqrt(src[i][0] * src[i][0] + src[i][1] * src[i][1] + src[i][2] * src[i][2]);
    const float inv = len > 0 ? 1 / len : 0;
    f.planes[i] = {src[i][0] * inv, src[i][1] * inv, src[i][2] * inv, src[i][3] * inv};
  }
  return f;
}

inline Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

inline float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

struct MeshProgram {
  GLuint id = 0;
  GLint model, viewProj, normalMat, uvTransform, shadowMatrix, color, tex, hasTex, unlit, sunDir,
      sunColor, ambient, eye, fogDensity, fogColor, pointCount, pointPos, pointColor, smooth,
      emission, shadowMap, shadowOn, shadowTexel;
  void Locate() {
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    model = u("uModel"), viewProj = u("uViewProj"), normalMat = u("uNormalMat");
    uvTransform = u("uUvTransform"), shadowMatrix = u("uShadowMatrix"), color = u("uColor");
    tex = u("uTex"), hasTex = u("uHasTex"), unlit = u("uUnlit"), sunDir = u("uSunDir");
    sunColor = u("uSunColor"), ambient = u("uAmbient"), eye = u("uEye");
    fogDensity = u("uFogDensity"), fogColor = u("uFogColor"), pointCount = u("uPointCount");
    pointPos = u("uPointPos"), pointColor = u("uPointColor"), smooth = u("uSmooth");
    emission = u("uEmission"), shadowMap = u("uShadowMap"), shadowOn = u("uShadowOn");
    shadowTexel = u("uShadowTexel");
  }
};

struct ShadowProgram {
  GLuint id = 0;
  GLint model, lightViewProj;
  void Locate() {
    model = glGetUniformLocation(id, "uModel");
    lightViewProj = glGetUniformLocation(id, "uLightViewProj");
  }
};

struct SkyProgram {
  GLuint id = 0;
  GLint invViewProj, zenith, horizon, ground, sunDir, sunColor, sunSize, clouds, silhouette,
      silhouetteColor, haze, hazeAmount, time;
  void Locate() {
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    invViewProj = u("uInvViewProj"), zenith = u("uZenith"), horizon = u("uHorizon");
    ground = u("uGround"), sunDir = u("uSunDir"), sunColor = u("uSunColor");
    sunSize = u("uSunSize"), clouds = u("uClouds"), silhouette = u("uSilhouette");
    silhouetteColor = u("uSilhouetteColor"), haze = u("uHaze"), hazeAmount = u("uHazeAmount");
    time = u("uTime");
  }
};

struct SkyCubeProgram {
  GLuint id = 0;
  GLint invViewProj, sky;
  void Locate() {
    invViewProj = glGetUniformLocation(id, "uInvViewProj");
    sky = glGetUniformLocation(id, "uSky");
  }
};

struct UiProgram {
  GLuint id = 0;
  GLint screen, color, size, radius, tex, hasTex, fillMethod, fillAmount, fillOrigin, bevel,
      softness, outlineColor, outlineWidth, sdfScale, grey;
  void Locate() {
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    screen = u("uScreen"), color = u("uColor"), size = u("uSize");
    radius = u("uRadius"), tex = u("uTex"), hasTex = u("uHasTex"), fillMethod = u("uFillMethod");
    fillAmount = u("uFillAmount"), fillOrigin = u("uFillOrigin"), bevel = u("uBevel");
    softness = u("uSoftness"), outlineColor = u("uOutlineColor");
    outlineWidth = u("uOutlineWidth"), sdfScale = u("uSdfScale"), grey = u("uGrey");
  }
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  uint64_t version = 0;
  std::weak_ptr<const Mesh> source;
};

struct GpuTexture {
  GLuint id = 0;
  int width = 0, height = 0;
  uint64_t lastUsed = 0;  // frame number
};

struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  uint64_t lastUsed = 0;  // frame number
};

struct FontAtlas {
  render::Font font;
  GLuint texture = 0;
  int size = 0;
  bool failed = false;
};

struct RendererEntry {
  std::weak_ptr<Component> weak;
  MeshRenderer* raw = nullptr;
  uint64_t transformVersion = ~0ull;
  uint64_t meshId = 0, meshVersion = 0;
  Mat4 model;
  Mat3 normal;
  Vec3 centre;
  float radius = 0;
};

struct UiVertex {
  float x, y, u, v, lx, ly;
};

}  // namespace render_parts

// The helpers above are the renderer's own; its parts use them unqualified.
using namespace render_parts;  // NOLINT

struct RenderSystem::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  bool graphics = false;
  bool gles = false;
  std::string description;
  int outputW = 1280, outputH = 720;
  bool offscreen = false;
  Target offscreenTarget;

  // The quality tier and the picture the screen cameras draw into.
  QualityChoice choice = QualityChoice::Auto;
  RenderQuality quality = RenderQuality::High;
  RenderSwitches sw;   // what this tier draws
  int rung = 0;        // on QualityLadder()
  int autoRung = 0;    // how far Auto has stepped down
  int fixedRung = -1;  // SetQualityStep's
  bool software = false;
  int sceneSamples = 4;
  FrameBudgetWatch budget;
  GLuint sceneFbo = 0;  // this frame's: the output, the scene target or the multisampled one
  int sceneW = 1280, sceneH = 720;
  Target sceneTarget;  // single-sampled colour the scene is scaled up from (or resolved into)
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  int msW = 0, msH = 0, msSamples = 0;

  // The low tier's sky: the procedural one baked into a cube map, again when it changes.
  static constexpr int kSkyCubeSize = 128;
  static constexpr double kSkyRefreshSeconds = 30;  // clouds drift slowly
  GLuint skyCube = 0, skyCubeFbo = 0;
  std::string skyKey;
  Sky bakedSky;
  double skyBakedAt = 0;

  MeshProgram meshProgram;
  MeshProgram vertexLitProgram;                   // the low tier's meshes
  MeshProgram vertexLitPlainProgram;              // theirs while no lamp is lit
  const MeshProgram* drawProgram = &meshProgram;  // the one the camera being drawn uses
  struct Lamp {
    Vec3 position;
    float range;
  };
  std::vector<Lamp> lampsInShader;  // the lamps the vertex-lit program has for this camera
  ShadowProgram shadowProgram;
  SkyProgram skyProgram;
  SkyCubeProgram skyCubeProgram;
  GLuint presentProgram = 0;
  GLint presentScene = -1;
  UiProgram uiPrograms[render::kUiShaderKinds];  // by render::UiShaderKind
  const UiProgram* uiCurrent = nullptr;          // in use during the interface pass
  GLuint emptyVao = 0, uiVao = 0, uiVbo = 0;
  GLuint whiteTexture = 0;
  GLuint shadowFbo = 0, shadowTexture = 0;
  int shadowSize = 0;

  std::vector<RendererEntry> renderers;
  std::vector<std::weak_ptr<Component>> cameras;
  std::vector<std::weak_ptr<Component>> lights;
  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<std::string, GpuTexture> textures;  // "3d:" / "ui:" + name
  std::unordered_map<std::string, Target> targets;
  std::set<std::string> warned;
  FontAtlas regular, bold;
  FrameStats stats;
  uint64_t frames = 0;
  static constexpr uint64_t kUnusedFrames = 600;  // targets and textures unused this long go

  bool passTiming = false;
  double passMark = 0;
  PassTimes passNow{};
  std::vector<PassTimes> passTimes;
  // With timing on: what the GPU did since the last mark goes to `pass`.
  void MarkPass(int pass);

  // Per-frame lighting.
  Light* sun = nullptr;
  std::vector<Light*> points;
  bool shadowReady = false;
  Mat4 shadowMatrix;

  void WarnOnce(const std::string& key, const std::string& text);

  // ---------------------------------------------------------------- set-up

  bool Init(std::string* error);

  void DeleteTarget(Target& t);

  void Release();

  // ---------------------------------------------------------------- resources

  bool EnsureTarget(Target& t, int w, int h);

  GLuint OutputFbo() const { return offscreen ? offscreenTarget.fbo : 0; }

  bool EnsureShadowMap(int size);

  GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);

  GLuint Upload(const render::Image& img, bool repeat);

  // A texture by name: a camera target, a file in assets/textures, or a built-in pattern.
  GpuTexture Texture(const std::string& name, bool forInterface);

  FontAtlas& FontFor(bool isBold);

  void SyncAtlas(FontAtlas& f);

  // ---------------------------------------------------------------- registries

  template <class T>
  static T* Live(const std::weak_ptr<Component>& w) {
    auto c = w.lock();
    if (!c || c->IsDestroyed()) return nullptr;
    return static_cast<T*>(c.get());
  }

  void Sweep();
  bool sceneChanged = false;  // a scene was loaded since the last frame drawn

  void UpdatePlacement(RendererEntry& e);

  // ---------------------------------------------------------------- frame

  void GatherLights();

  // The part of its target a camera draws into, in pixels; false when it is empty.
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(const PixelRect& o) const {
      return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1;
    }
  };
  static bool ViewportPixels(const Camera& cam, int fullW, int fullH, PixelRect& out);
  // The size a camera's target has (or will have) in pixels.
  void TargetPixels(const Camera& cam, int& w, int& h) const;

  // The cameras whose pictures are seen this frame, in drawing order. Needs no GL context.
  std::vector<Camera*> PlanCameras();
  struct InterfaceView {
    bool coversScreen = false;       // an opaque, flat element over the whole screen
    std::set<std::string> pictures;  // the pictures seen (not under such an element)
  };
  InterfaceView ScanInterface();

  void Render();

  void DrawShadowMap(const Camera& ref);

  void DrawSky(const Sky& theme, const render::CameraMatrices& m, float aspect, const Camera& cam);
  // The procedural sky's uniforms, for a view whose inverse view-projection is `inv`.
  void SetSkyUniforms(const Sky& theme, const Mat4& inv);
  // Bakes the cube map when the theme, sun or haze changed or it has grown old.
  bool BakeSkyCube(const Sky& theme);
  void ReleaseSkyCube();

  // Picks the framebuffer and size of this frame's screen cameras.
  void PrepareScene();
  // Puts the scene picture on the output, scaled up or resolved.
  void PresentScene();
  bool EnsureMultisample(int w, int h, int samples);
  void ReleaseMultisample();
  void SettleQuality();

  void DrawCamera(Camera& cam);

  void SetSceneUniforms(const Mat4& vp, Vec3 eye);

  void DrawRenderer(RendererEntry& e);

  // ---------------------------------------------------------------- interface

  struct UiDraw {
    int mode = 0;
    Color color;
    Rect rect;
    float radius = 0;
    GLuint texture = 0;
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    float bevel = 0;
    float softness = 0;
    float grey = 0;
    Rect uv{0, 0, 1, 1};
  };

  void UiQuad(const UiDraw& d);
  void SetUiUniforms(const UiProgram& p, const UiDraw& d);
  std::vector<UiVertex> uiVertices;  // the quad being drawn, kept to spare an allocation each
  const UiProgram& UseUi(render::UiShaderKind kind);

  // Height of the raised edge under a button of this height.
  static float Lip(float height, float scale) { return std::min(10 * scale, height * 0.1f); }

  void DrawImage(GameObject& o, Image& img, Rect rect, float scale);

  void DrawText(Text& text, Rect rect, float scale);

  void DrawInterface();
};

}  // namespace tethered
