#include "runtime/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/assets.h"
#include "platform/render_settings.h"
#include "platform/ui.h"
#include "runtime/render/camera_math.h"
#include "runtime/render/font.h"
#include "runtime/render/gl.h"
#include "runtime/render/image.h"
#include "runtime/render/shaders.h"
#include "runtime/render/sky.h"
#include "runtime/ui/ui_system_impl.h"

namespace tethered {

using render::Mat4;

namespace {

constexpr int kMaxPointLights = 8;

struct Mat3 {
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // column-major
};

// Inverse-transpose of the upper 3x3, so normals stay perpendicular under non-uniform scale.
Mat3 NormalMatrix(const Mat4& a) {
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

Mat4 LocalMatrix(const Transform& t) {
  return render::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
}

Mat4 WorldMatrix(const Transform& t) {
  Mat4 m = LocalMatrix(t);
  for (GameObject* p = t.gameObject().Parent(); p; p = p->Parent())
    m = LocalMatrix(p->transform()) * m;
  return m;
}

// Rows of a view matrix looking along `forward` from `eye`.
Mat4 LookAlong(Vec3 eye, Vec3 forward) {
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

Frustum FrustumOf(const Mat4& vp) {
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

Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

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

struct UiProgram {
  GLuint id = 0;
  GLint screen, mode, color, size, radius, tex, hasTex, fillMethod, fillAmount, fillOrigin, bevel,
      softness, outlineColor, outlineWidth, sdfScale, grey;
  void Locate() {
    auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
    screen = u("uScreen"), mode = u("uMode"), color = u("uColor"), size = u("uSize");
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

}  // namespace

struct RenderSystem::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  bool graphics = false;
  bool gles = false;
  std::string description;
  int outputW = 1280, outputH = 720;
  bool offscreen = false;
  Target offscreenTarget;

  MeshProgram meshProgram;
  ShadowProgram shadowProgram;
  SkyProgram skyProgram;
  UiProgram uiProgram;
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

  // Per-frame lighting.
  Light* sun = nullptr;
  std::vector<Light*> points;
  bool shadowReady = false;
  Mat4 shadowMatrix;

  void WarnOnce(const std::string& key, const std::string& text) {
    if (warned.insert(key).second) engine.log().Warning(text);
  }

  // ---------------------------------------------------------------- set-up

  bool Init(std::string* error) {
    std::string err;
    const auto dialect = gles ? render::ShaderDialect::Es300 : render::ShaderDialect::Desktop330;
    meshProgram.id = render::BuildProgram(render::MeshShader(), dialect, &err);
    if (meshProgram.id)
      shadowProgram.id = render::BuildProgram(render::ShadowShader(), dialect, &err);
    if (shadowProgram.id) skyProgram.id = render::BuildProgram(render::SkyShader(), dialect, &err);
    if (skyProgram.id) uiProgram.id = render::BuildProgram(render::UiShader(), dialect, &err);
    if (!uiProgram.id) {
      if (error) *error = err;
      Release();
      return false;
    }
    meshProgram.Locate();
    shadowProgram.Locate();
    skyProgram.Locate();
    uiProgram.Locate();
    glGenVertexArrays(1, &emptyVao);
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, lx)));
    glBindVertexArray(0);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    graphics = true;
    return true;
  }

  void DeleteTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
  }

  void Release() {
    for (GLuint* p : {&meshProgram.id, &shadowProgram.id, &skyProgram.id, &uiProgram.id})
      if (*p) glDeleteProgram(*p), *p = 0;
    for (auto& [id, m] : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    meshes.clear();
    for (auto& [name, t] : textures)
      if (t.id) glDeleteTextures(1, &t.id);
    textures.clear();
    for (auto& [name, t] : targets) DeleteTarget(t);
    targets.clear();
    DeleteTarget(offscreenTarget);
    for (FontAtlas* f : {&regular, &bold})
      if (f->texture) glDeleteTextures(1, &f->texture), f->texture = 0, f->size = 0;
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao), emptyVao = 0;
    if (uiVao) glDeleteVertexArrays(1, &uiVao), uiVao = 0;
    if (uiVbo) glDeleteBuffers(1, &uiVbo), uiVbo = 0;
    if (whiteTexture) glDeleteTextures(1, &whiteTexture), whiteTexture = 0;
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo), shadowFbo = 0;
    if (shadowTexture) glDeleteTextures(1, &shadowTexture), shadowTexture = 0;
    shadowSize = 0;
    graphics = false;
  }

  // ---------------------------------------------------------------- resources

  bool EnsureTarget(Target& t, int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (t.fbo && t.width == w && t.height == h) return true;
    DeleteTarget(t);
    t.width = w;
    t.height = h;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              t.depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
      WarnOnce("fbo", "render: a render target could not be created; it stays blank");
      DeleteTarget(t);
    }
    return ok;
  }

  GLuint OutputFbo() const { return offscreen ? offscreenTarget.fbo : 0; }

  bool EnsureShadowMap(int size) {
    size = std::clamp(size, 256, 4096);
    if (shadowFbo && shadowSize == size) return true;
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo), shadowFbo = 0;
    if (shadowTexture) glDeleteTextures(1, &shadowTexture), shadowTexture = 0;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
      WarnOnce("shadow", "render: no shadow map on this device; drawing without shadows");
      glDeleteFramebuffers(1, &shadowFbo), shadowFbo = 0;
      glDeleteTextures(1, &shadowTexture), shadowTexture = 0;
      return false;
    }
    shadowSize = size;
    return true;
  }

  GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    if (!mesh || mesh->indices.empty()) return nullptr;
    GpuMesh& g = meshes[mesh->Id()];
    if (g.vao && g.version == mesh->Version()) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      const auto stride = static_cast<GLsizei>(sizeof(Vertex));
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, uv)));
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, color)));
    } else {
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = static_cast<GLsizei>(mesh->indices.size());
    g.version = mesh->Version();
    g.source = mesh;
    return &g;
  }

  GLuint Upload(const render::Image& img, bool repeat) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
  }

  // A texture by name: a camera target, a file in assets/textures, or a built-in pattern.
  GpuTexture Texture(const std::string& name, bool forInterface) {
    if (name.empty()) return {};
    if (auto t = targets.find(name); t != targets.end() && t->second.color) {
      t->second.lastUsed = frames;
      return {t->second.color, t->second.width, t->second.height};
    }
    const std::string key = (forInterface ? "ui:" : "3d:") + name;
    if (auto it = textures.find(key); it != textures.end()) return it->second;
    render::Image img;
    std::string err;
    bool found = false;
    img = render::LoadTextureAsset(name, &found, &err);
    if (found && img.Empty()) WarnOnce("tex:" + name, "render: texture " + err);
    if (img.Empty()) img = render::BuiltinIcon(name);
    if (img.Empty()) img = render::BuiltinPattern(name);
    GpuTexture t;
    if (img.Empty()) {
      // Render targets appear once their camera has drawn; do not cache a miss for them.
      bool isTargetName = false;
      for (auto& w : cameras)
        if (auto c = w.lock())
          if (static_cast<Camera*>(c.get())->targetTexture.name == name) isTargetName = true;
      if (isTargetName) return {};
      WarnOnce("tex:" + name, "render: no texture named \"" + name + "\"; drawing it untextured");
    } else {
      t = {Upload(img, !forInterface), img.width, img.height};
    }
    textures[key] = t;
    return t;
  }

  FontAtlas& FontFor(bool isBold) {
    FontAtlas& f = isBold ? bold : regular;
    if (!f.font.Loaded() && !f.failed) {
      std::string err;
      if (!f.font.LoadAsset(isBold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf", &err)) {
        f.failed = true;
        engine.log().Warning("render: " + err + "; text is not drawn");
      }
    }
    return f;
  }

  void SyncAtlas(FontAtlas& f) {
    if (!f.font.Dirty() && f.texture) return;
    if (!f.texture) glGenTextures(1, &f.texture);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int n = f.font.AtlasSize();
    if (f.size != n) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, n, n, 0, GL_RED, GL_UNSIGNED_BYTE,
                   f.font.Atlas().data());
      f.size = n;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RED, GL_UNSIGNED_BYTE,
                      f.font.Atlas().data());
    }
    f.font.ClearDirty();
  }

  // ---------------------------------------------------------------- registries

  template <class T>
  static T* Live(const std::weak_ptr<Component>& w) {
    auto c = w.lock();
    if (!c || c->IsDestroyed()) return nullptr;
    return static_cast<T*>(c.get());
  }

  void Sweep() {
    std::erase_if(renderers, [](const RendererEntry& e) { return !Live<MeshRenderer>(e.weak); });
    std::erase_if(cameras, [](const auto& w) { return !Live<Camera>(w); });
    std::erase_if(lights, [](const auto& w) { return !Live<Light>(w); });
    if (frames % 120 == 0) {
      // Targets no camera has drawn into nor any picture shown for ten seconds or so.
      for (auto it = targets.begin(); it != targets.end();) {
        if (frames - it->second.lastUsed > 600) {
          DeleteTarget(it->second);
          it = targets.erase(it);
        } else {
          ++it;
        }
      }
      for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
          glDeleteVertexArrays(1, &it->second.vao);
          glDeleteBuffers(1, &it->second.vbo);
          glDeleteBuffers(1, &it->second.ibo);
          it = meshes.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  void UpdatePlacement(RendererEntry& e) {
    const MeshRenderer& r = *e.raw;
    const uint64_t v = r.transform().WorldVersion();
    if (v == e.transformVersion && r.mesh->Id() == e.meshId && r.mesh->Version() == e.meshVersion)
      return;
    e.transformVersion = v;
    e.meshId = r.mesh->Id();
    e.meshVersion = r.mesh->Version();
    e.model = WorldMatrix(r.transform());
    e.normal = NormalMatrix(e.model);
    const Vec3 lo = r.mesh->BoundsMin(), hi = r.mesh->BoundsMax();
    e.centre = e.model.TransformPoint((lo + hi) * 0.5f);
    const Vec3 half = (hi - lo) * 0.5f;
    float s = 0;
    for (int c = 0; c < 3; ++c)
      s = std::max(s, Vec3{e.model.at(0, c), e.model.at(1, c), e.model.at(2, c)}.Length());
    e.radius = half.Length() * s;
  }

  // ---------------------------------------------------------------- frame

  void GatherLights() {
    sun = nullptr;
    points.clear();
    float best = -1;
    for (auto& w : lights) {
      Light* l = Live<Light>(w);
      if (!l || !l->IsActiveAndEnabled()) continue;
      if (l->type == LightType::Directional) {
        if (l->intensity > best) best = l->intensity, sun = l;
      } else if (l->intensity > 0 && l->range > 0) {
        points.push_back(l);
      }
    }
  }

  void Render() {
    stats = {};
    if (!graphics) return;
    ++frames;
    Sweep();
    GatherLights();
    if (offscreen) EnsureTarget(offscreenTarget, outputW, outputH);

    std::vector<Camera*> cams;
    for (auto& w : cameras)
      if (Camera* c = Live<Camera>(w); c && c->IsActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
      const bool at = !a->targetTexture.name.empty(), bt = !b->targetTexture.name.empty();
      if (at != bt) return at;
      return a->depth < b->depth;
    });

    for (auto& e : renderers)
      if (e.raw->mesh && e.raw->IsActiveAndEnabled()) UpdatePlacement(e);

    // Shadows cover what the main screen camera sees.
    Camera* reference = nullptr;
    for (Camera* c : cams) {
      if (!c->targetTexture.name.empty()) continue;
      if (c->gameObject().Tag() == "MainCamera") {
        reference = c;
        break;
      }
      if (!reference) reference = c;
    }
    shadowReady = false;
    const RenderSettings& rs = engine.renderSettings();
    if (reference && sun && sun->shadows && rs.shadows && sun->intensity > 0)
      DrawShadowMap(*reference);
    stats.shadows = shadowReady;

    glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
    glViewport(0, 0, outputW, outputH);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    for (Camera* c : cams) DrawCamera(*c);
    DrawInterface();
    glBindVertexArray(0);
    glUseProgram(0);
  }

  void DrawShadowMap(const Camera& ref) {
    const RenderSettings& rs = engine.renderSettings();
    if (!EnsureShadowMap(rs.shadowResolution)) return;
    const Vec3 dir = sun->transform().Forward().Normalized();
    const Vec3 eye = ref.transform().Position();
    const float distance = std::max(rs.shadowDistance, 5.0f);
    const float radius = distance * 0.6f;
    Vec3 centre = eye + ref.transform().Forward() * (distance * 0.45f);
    // Snap the centre to whole shadow texels so edges do not crawl as the camera moves.
    Mat4 look = LookAlong({}, dir);
    Vec3 lc = look.TransformPoint(centre);
    const float texel = 2 * radius / static_cast<float>(shadowSize);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    centre = render::Inverse(look).TransformPoint(lc);
    const float back = radius + 120;
    const Mat4 view = LookAlong(centre - dir * back, dir);
    const Mat4 proj = render::Orthographic(radius, 1, 0.5f, back + radius + 10);
    const Mat4 vp = proj * view;
    const Frustum fr = FrustumOf(vp);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadowProgram.id);
    glUniformMatrix4fv(shadowProgram.lightViewProj, 1, GL_FALSE, vp.m);
    for (auto& e : renderers) {
      MeshRenderer& r = *e.raw;
      if (!r.castShadows || !r.mesh || !r.IsActiveAndEnabled() || r.material.color.a < 0.99f ||
          r.material.unlit)
        continue;
      if (fr.Outside(e.centre, e.radius)) continue;
      GpuMesh* g = MeshFor(r.mesh);
      if (!g) continue;
      glUniformMatrix4fv(shadowProgram.model, 1, GL_FALSE, e.model.m);
      glBindVertexArray(g->vao);
      glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
      ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowMatrix = vp;
    shadowReady = true;
  }

  void DrawSky(const render::SkyTheme& theme, const render::CameraMatrices& m, float aspect,
               const Camera& cam) {
    const RenderSettings& rs = engine.renderSettings();
    // Rotation only: the sky is infinitely far away.
    const Mat4 viewRot = render::ViewMatrix({}, m.rotation);
    const Mat4 proj = cam.orthographic ? render::Perspective(60, aspect, 0.3f, 1000) : m.projection;
    const Mat4 inv = render::Inverse(proj * viewRot);
    Vec3 sunDir = theme.sunDirection;
    Color sunColor = theme.sunColor;
    if (sun) {
      sunDir = -sun->transform().Forward().Normalized();
      const float k = std::clamp(sun->intensity, 0.0f, 1.5f);
      sunColor = {theme.sunColor.r * k, theme.sunColor.g * k, theme.sunColor.b * k, 1};
    }
    glUseProgram(skyProgram.id);
    glUniformMatrix4fv(skyProgram.invViewProj, 1, GL_FALSE, inv.m);
    glUniform3f(skyProgram.zenith, theme.zenith.r, theme.zenith.g, theme.zenith.b);
    glUniform3f(skyProgram.horizon, theme.horizon.r, theme.horizon.g, theme.horizon.b);
    glUniform3f(skyProgram.ground, theme.ground.r, theme.ground.g, theme.ground.b);
    glUniform3f(skyProgram.sunDir, sunDir.x, sunDir.y, sunDir.z);
    glUniform3f(skyProgram.sunColor, sunColor.r, sunColor.g, sunColor.b);
    glUniform1f(skyProgram.sunSize, theme.sunSize);
    glUniform1f(skyProgram.clouds, theme.clouds);
    glUniform1i(skyProgram.silhouette, static_cast<int>(theme.silhouette));
    glUniform3f(skyProgram.silhouetteColor, theme.silhouetteColor.r, theme.silhouetteColor.g,
                theme.silhouetteColor.b);
    glUniform3f(skyProgram.haze, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    glUniform1f(skyProgram.hazeAmount, rs.fog ? 0.6f : 0.0f);
    glUniform1f(skyProgram.time, static_cast<float>(engine.time().unscaledTime));
    // At the far plane: only pixels no object covered pass the depth test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
  }

  void DrawCamera(Camera& cam) {
    int fullW = outputW, fullH = outputH;
    GLuint fbo = OutputFbo();
    if (!cam.targetTexture.name.empty()) {
      Target& t = targets[cam.targetTexture.name];
      if (!EnsureTarget(t, cam.targetTexture.width, cam.targetTexture.height)) return;
      t.lastUsed = frames;
      fbo = t.fbo;
      fullW = t.width;
      fullH = t.height;
    }
    const Rect& vr = cam.viewport;
    const int x0 = static_cast<int>(std::lround(std::clamp(vr.x, 0.0f, 1.0f) * fullW));
    const int y0 = static_cast<int>(std::lround(std::clamp(vr.y, 0.0f, 1.0f) * fullH));
    const int x1 = static_cast<int>(std::lround(std::clamp(vr.x + vr.w, 0.0f, 1.0f) * fullW));
    const int y1 = static_cast<int>(std::lround(std::clamp(vr.y + vr.h, 0.0f, 1.0f) * fullH));
    if (x1 <= x0 || y1 <= y0) return;
    ++stats.cameras;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(x0, y0, x1 - x0, y1 - y0);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);

    const float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    const render::CameraMatrices m = render::MatricesOf(cam, aspect);
    const RenderSettings& rs = engine.renderSettings();

    std::optional<render::SkyTheme> sky;
    if (cam.clearFlags == CameraClear::Skybox && !rs.skyMaterial.empty()) {
      sky = render::FindSkyTheme(rs.skyMaterial);
      if (!sky)
        WarnOnce("sky:" + rs.skyMaterial, "render: unknown sky material \"" + rs.skyMaterial +
                                              "\"; drawing the clear colour");
    }
    switch (cam.clearFlags) {
      case CameraClear::Skybox:
        if (sky) {
          glClear(GL_DEPTH_BUFFER_BIT);  // the sky fills what the scene leaves, after it
        } else {
          glClearColor(rs.clearColor.r, rs.clearColor.g, rs.clearColor.b, 1);
          glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        break;
      case CameraClear::SolidColor:
        glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClear::Nothing:
        break;
    }

    const Mat4 vp = m.projection * m.view;
    const Frustum fr = FrustumOf(vp);
    std::vector<RendererEntry*> opaque, transparent;
    for (auto& e : renderers) {
      MeshRenderer& r = *e.raw;
      if (!r.mesh || !r.IsActiveAndEnabled()) continue;
      const int layer = std::clamp(r.gameObject().Layer(), 0, 31);
      if (!(cam.cullingMask & (1u << layer))) continue;
      const float cull = cam.layerCullDistances[layer];
      if (cull > 0 && (r.transform().Position() - m.eye).Length() > cull) continue;
      if (fr.Outside(e.centre, e.radius)) continue;
      (r.material.color.a < 0.999f ? transparent : opaque).push_back(&e);
    }
    std::sort(transparent.begin(), transparent.end(), [&](RendererEntry* a, RendererEntry* b) {
      return (a->centre - m.eye).Dot(a->centre - m.eye) >
             (b->centre - m.eye).Dot(b->centre - m.eye);
    });

    glUseProgram(meshProgram.id);
    SetSceneUniforms(vp, m.eye);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    // Near to far, so hidden pixels are rejected by depth before they are shaded.
    std::sort(opaque.begin(), opaque.end(), [&](RendererEntry* a, RendererEntry* b) {
      return (a->centre - m.eye).Dot(a->centre - m.eye) <
             (b->centre - m.eye).Dot(b->centre - m.eye);
    });
    for (RendererEntry* e : opaque) DrawRenderer(*e);
    if (sky) {
      DrawSky(*sky, m, aspect, cam);
      glUseProgram(meshProgram.id);
      glEnable(GL_CULL_FACE);
    }
    if (!transparent.empty()) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      for (RendererEntry* e : transparent) DrawRenderer(*e);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
  }

  void SetSceneUniforms(const Mat4& vp, Vec3 eye) {
    const RenderSettings& rs = engine.renderSettings();
    const MeshProgram& p = meshProgram;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, vp.m);
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    Vec3 dir{-0.4f, -0.8f, 0.45f};
    Color sc{0, 0, 0, 1};
    if (sun) {
      dir = sun->transform().Forward();
      sc = Scaled(sun->color, sun->intensity);
    } else if (lights.empty()) {
      // A scene without any light still reads as solid rather than flat.
      sc = {0.9f, 0.88f, 0.82f, 1};
    }
    dir = dir.Normalized();
    glUniform3f(p.sunDir, dir.x, dir.y, dir.z);
    glUniform3f(p.sunColor, sc.r, sc.g, sc.b);
    glUniform3f(p.ambient, rs.ambientLight.r, rs.ambientLight.g, rs.ambientLight.b);
    glUniform1f(p.fogDensity, rs.fog ? std::max(rs.fogDensity, 0.0f) : 0.0f);
    glUniform3f(p.fogColor, rs.fogColor.r, rs.fogColor.g, rs.fogColor.b);
    // The lamps nearest the camera.
    std::vector<Light*> near = points;
    std::sort(near.begin(), near.end(), [&](Light* a, Light* b) {
      return (a->transform().Position() - eye).Length() - a->range <
             (b->transform().Position() - eye).Length() - b->range;
    });
    const int n = std::min<int>(static_cast<int>(near.size()), kMaxPointLights);
    float pos[kMaxPointLights * 4] = {}, col[kMaxPointLights * 4] = {};
    for (int i = 0; i < n; ++i) {
      const Vec3 lp = near[i]->transform().Position();
      pos[i * 4] = lp.x, pos[i * 4 + 1] = lp.y, pos[i * 4 + 2] = lp.z,
              pos[i * 4 + 3] = near[i]->range;
      const Color c = Scaled(near[i]->color, near[i]->intensity);
      col[i * 4] = c.r, col[i * 4 + 1] = c.g, col[i * 4 + 2] = c.b, col[i * 4 + 3] = 1;
    }
    glUniform1i(p.pointCount, n);
    glUniform4fv(p.pointPos, kMaxPointLights, pos);
    glUniform4fv(p.pointColor, kMaxPointLights, col);
    glUniform1i(p.tex, 0);
    glUniform1i(p.shadowMap, 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowReady ? shadowTexture : 0);
    glActiveTexture(GL_TEXTURE0);
    glUniform1f(p.shadowOn, shadowReady ? 1.0f : 0.0f);
    if (shadowReady) {
      glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, shadowMatrix.m);
      glUniform2f(p.shadowTexel, 1.0f / shadowSize, 1.0f / shadowSize);
    } else {
      const Mat4 identity;
      glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, identity.m);
    }
  }

  void DrawRenderer(RendererEntry& e) {
    MeshRenderer& r = *e.raw;
    GpuMesh* g = MeshFor(r.mesh);
    if (!g) return;
    const MeshProgram& p = meshProgram;
    const Material& mat = r.material;
    glUniformMatrix4fv(p.model, 1, GL_FALSE, e.model.m);
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, e.normal.m);
    glUniform4f(p.uvTransform, mat.textureScale.x, mat.textureScale.y, mat.textureOffset.x,
                mat.textureOffset.y);
    glUniform4f(p.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
    const GpuTexture t = Texture(mat.texture, false);
    glBindTexture(GL_TEXTURE_2D, t.id ? t.id : whiteTexture);
    glUniform1f(p.hasTex, t.id ? 1.0f : 0.0f);
    glUniform1f(p.unlit, mat.unlit ? 1.0f : 0.0f);
    glUniform1f(p.smooth, std::clamp(mat.smoothness, 0.0f, 1.0f));
    glUniform3f(p.emission, mat.emission.r, mat.emission.g, mat.emission.b);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += g->count / 3;
  }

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

  void UiQuad(const UiDraw& d) {
    const UiProgram& p = uiProgram;
    glUniform1i(p.mode, d.mode);
    glUniform4f(p.color, d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform2f(p.size, d.rect.w, d.rect.h);
    glUniform1f(p.radius, d.radius);
    glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : whiteTexture);
    glUniform1f(p.hasTex, d.texture ? 1.0f : 0.0f);
    glUniform1i(p.fillMethod, static_cast<int>(d.fill));
    glUniform1f(p.fillAmount, std::clamp(d.fillAmount, 0.0f, 1.0f));
    glUniform1i(p.fillOrigin, d.fillOrigin);
    glUniform1f(p.bevel, d.bevel);
    glUniform1f(p.softness, d.softness);
    glUniform1f(p.grey, d.grey);
    // A shadow spreads past its rectangle, so its quad grows by the blur.
    const float grow = d.mode == 2 ? d.softness * 2 : 0;
    const float x0 = d.rect.x - grow, y0 = d.rect.y - grow;
    const float x1 = d.rect.x + d.rect.w + grow, y1 = d.rect.y + d.rect.h + grow;
    const float u0 = d.uv.x, v0 = d.uv.y, u1 = d.uv.x + d.uv.w, v1 = d.uv.y + d.uv.h;
    const UiVertex v[6] = {{x0, y0, u0, v0, -grow, -grow},
                           {x1, y0, u1, v0, d.rect.w + grow, -grow},
                           {x1, y1, u1, v1, d.rect.w + grow, d.rect.h + grow},
                           {x0, y0, u0, v0, -grow, -grow},
                           {x1, y1, u1, v1, d.rect.w + grow, d.rect.h + grow},
                           {x0, y1, u0, v1, -grow, d.rect.h + grow}};
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++stats.drawCalls;
  }

  // Height of the raised edge under a button of this height.
  static float Lip(float height, float scale) { return std::min(10 * scale, height * 0.1f); }

  void DrawImage(GameObject& o, Image& img, Rect rect, float scale) {
    const float alpha = img.color.a * img.CanvasAlpha();
    if (alpha <= 0.002f) return;
    GpuTexture tex = Texture(img.picture, true);
    if (tex.id && img.preserveAspect && tex.width > 0 && tex.height > 0) {
      const float ta = static_cast<float>(tex.width) / tex.height,
                  ra = rect.w / std::max(rect.h, 1e-3f);
      if (ra > ta) {
        const float w = rect.h * ta;
        rect.x += (rect.w - w) * 0.5f, rect.w = w;
      } else {
        const float h = rect.w / ta;
        rect.y += (rect.h - h) * 0.5f, rect.h = h;
      }
    }
    UiDraw d;
    d.color = {img.color.r, img.color.g, img.color.b, alpha};
    d.rect = rect;
    d.radius = std::max(img.cornerRadius, 0.0f) * scale;
    d.texture = tex.id;
    d.fill = img.fillMethod;
    d.fillAmount = img.fillMethod == FillMethod::None ? 1 : img.fillAmount;
    d.fillOrigin = img.fillOrigin;

    const Button* button = o.GetComponent<Button>();
    if (button && button->Enabled()) {
      const float lip = Lip(rect.h, scale);
      const bool pressed = button->Pressed() && button->interactable;
      if (!button->interactable) {
        d.grey = 0.6f;
        d.color.a *= 0.85f;
      }
      UiDraw shadow = d;
      shadow.mode = 2;
      shadow.texture = 0;
      shadow.fill = FillMethod::None;
      shadow.color = {0, 0, 0, 0.3f * d.color.a};
      shadow.softness = 5 * scale;
      shadow.rect.y -= (pressed ? lip * 0.3f : lip) + 3 * scale;
      if (d.fill == FillMethod::None) UiQuad(shadow);
      if (!tex.id && d.fill == FillMethod::None) {
        UiDraw base = d;
        base.color = {d.color.r * 0.6f, d.color.g * 0.6f, d.color.b * 0.6f, d.color.a};
        base.rect.y -= lip;
        UiQuad(base);
      }
      d.bevel = tex.id ? 0.4f : 1.0f;
      if (pressed) {
        d.rect.y -= lip * 0.8f;
        d.color = {d.color.r * 0.85f, d.color.g * 0.85f, d.color.b * 0.85f, d.color.a};
      }
    }
    UiQuad(d);
  }

  void DrawText(Text& text, Rect rect, float scale) {
    if (text.text.empty()) return;
    const float alpha = text.color.a * text.CanvasAlpha();
    if (alpha <= 0.002f) return;
    FontAtlas& f = FontFor(text.bold);
    if (!f.font.Loaded()) return;
    // Text grows and shrinks with its element, like images do, and never spills its box.
    const float px = render::FitTextSize(f.font, text.text, text.fontSize * scale, rect);
    if (px < 1) return;
    const auto glyphs = render::LayoutText(f.font, text.text, px, rect, text.alignment);
    if (glyphs.empty()) return;
    SyncAtlas(f);
    const float k = px / render::Font::kBakeSize;
    std::vector<UiVertex> verts;
    auto build = [&](float dx, float dy) {
      verts.clear();
      for (const auto& g : glyphs) {
        const float x0 = g.x0 + dx, y0 = g.y0 + dy, x1 = g.x1 + dx, y1 = g.y1 + dy;
        verts.insert(verts.end(), {{x0, y0, g.u0, g.v0, 0, 0},
                                   {x1, y0, g.u1, g.v0, 0, 0},
                                   {x1, y1, g.u1, g.v1, 0, 0},
                                   {x0, y0, g.u0, g.v0, 0, 0},
                                   {x1, y1, g.u1, g.v1, 0, 0},
                                   {x0, y1, g.u0, g.v1, 0, 0}});
      }
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)),
                   verts.data(), GL_STREAM_DRAW);
    };
    const UiProgram& p = uiProgram;
    glUniform1i(p.mode, 1);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glUniform1f(p.sdfScale, k);
    const float maxReach = render::Font::kPadding * k - 0.5f;
    const bool outline = text.outline.a > 0;
    if (!outline && Luma(text.color) > 0.6f) {
      // Light labels get a soft drop shadow so they stay readable over the 3D scene.
      glUniform4f(p.color, 0, 0, 0, 0.35f * alpha);
      glUniform1f(p.softness, std::clamp(px * 0.05f, 0.8f, std::max(maxReach, 0.8f)));
      glUniform1f(p.outlineWidth, 0);
      build(px * 0.03f, -px * 0.05f);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
      ++stats.drawCalls;
    }
    glUniform4f(p.color, text.color.r, text.color.g, text.color.b, alpha);
    glUniform1f(p.softness, 0);
    glUniform4f(p.outlineColor, text.outline.r, text.outline.g, text.outline.b,
                text.outline.a * text.CanvasAlpha());
    glUniform1f(p.outlineWidth,
                outline ? std::clamp(px * 0.08f, 1.0f, std::max(maxReach, 1.0f)) : 0);
    build(0, 0);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats.drawCalls;
  }

  void DrawInterface() {
    auto* ui = dynamic_cast<UISystemImpl*>(&engine.ui());
    if (!ui) return;
    glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
    glViewport(0, 0, outputW, outputH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram.id);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(uiProgram.tex, 0);
    // The interface lays out for the size it was told; stretch that onto the drawable.
    const Vec2 screen = ui->ScreenSize();
    const float sx = screen.x > 0 ? outputW / screen.x : 1,
                sy = screen.y > 0 ? outputH / screen.y : 1;
    glUniform2f(uiProgram.screen, static_cast<float>(outputW), static_cast<float>(outputH));
    const float scale = ui->Scale() * sy;
    ui->ForEachElement([&](GameObject& o, const Rect& r, float pixelScale) {
      Image* img = o.GetComponent<Image>();
      Text* text = o.GetComponent<Text>();
      if (!img && !text) return;
      Rect rect{r.x * sx, r.y * sy, r.w * sx, r.h * sy};
      if (rect.x > outputW || rect.y > outputH + 16 * scale || rect.x + rect.w < 0 ||
          rect.y + rect.h < -16 * scale)
        return;
      ++stats.uiElements;
      // A pressed button sinks, and what it holds (its label, icons) sinks with it; the
      // button's own image does its sinking in DrawImage.
      float sink = 0;
      for (const GameObject* p = o.Parent(); p; p = p->Parent()) {
        const Button* b = p->GetComponent<Button>();
        if (b && b->Enabled() && b->Pressed() && b->interactable && p->GetComponent<Image>()) {
          sink = Lip(ui->ScreenRect(*p).h * sy, ui->PixelScale(*p) * sy) * 0.8f;
          break;
        }
      }
      rect.y -= sink;
      const float own = pixelScale * sy;
      if (img && img->Enabled()) DrawImage(o, *img, rect, own);
      if (text && text->Enabled()) {
        Rect textRect = rect;
        if (const Button* b = o.GetComponent<Button>();
            b && b->Enabled() && b->Pressed() && b->interactable && img)
          textRect.y -= Lip(rect.h, own) * 0.8f;
        DrawText(*text, textRect, own);
      }
    });
    glDisable(GL_BLEND);
  }
};

// ---------------------------------------------------------------- the system

RenderSystem::RenderSystem(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  const Vec2 s = engine.ui().ScreenSize();
  if (s.x > 0 && s.y > 0) SetOutputSize(static_cast<int>(s.x), static_cast<int>(s.y));
}

RenderSystem::~RenderSystem() {
  // GL objects die with their context; without one current there is nothing safe to call.
}

bool RenderSystem::InitGraphics(ProcLoader loader, bool gles, std::string* error) {
  if (impl_->graphics) return true;
  const char* missing = nullptr;
  if (!loader || !gl::Load(loader, &missing)) {
    if (error) *error = std::string("OpenGL function missing: ") + (missing ? missing : "loader");
    return false;
  }
  impl_->gles = gles;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  impl_->description = std::string(version ? version : "?") + " | " + (renderer ? renderer : "?");
  return impl_->Init(error);
}

void RenderSystem::ShutdownGraphics() {
  if (impl_->graphics) impl_->Release();
}

bool RenderSystem::HasGraphics() const { return impl_->graphics; }
std::string RenderSystem::GraphicsDescription() const { return impl_->description; }

void RenderSystem::SetOutputSize(int width, int height) {
  impl_->outputW = std::max(width, 1);
  impl_->outputH = std::max(height, 1);
}

void RenderSystem::SetOffscreen(bool offscreen) { impl_->offscreen = offscreen; }

void RenderSystem::EndFrame(Engine&) { impl_->Render(); }

void RenderSystem::BeforeSceneUnload(Engine&) {}

void RenderSystem::Render() { impl_->Render(); }

void RenderSystem::Finish() {
  if (impl_->graphics) glFinish();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!impl_->graphics) return false;
  width = impl_->outputW;
  height = impl_->outputH;
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->OutputFbo());
  if (!impl_->offscreen && !impl_->gles) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) std::copy_n(&raw[(height - 1 - y) * row], row, &rgba[y * row]);
  return glGetError() == GL_NO_ERROR;
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string* error) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    if (error) *error = "no frame to read back";
    return false;
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return render::WritePng(path, w, h, rgba, error);
}

const RenderSystem::FrameStats& RenderSystem::LastFrame() const { return impl_->stats; }

void RenderSystem::Register(MeshRenderer& renderer) {
  RendererEntry e;
  e.weak = renderer.shared_from_this();
  e.raw = &renderer;
  impl_->renderers.push_back(e);
}

void RenderSystem::Register(Camera& camera) { impl_->cameras.push_back(camera.shared_from_this()); }
void RenderSystem::Register(Light& light) { impl_->lights.push_back(light.shared_from_this()); }

Vec2 RenderSystem::TargetSize(const std::string& name) const {
  auto it = impl_->targets.find(name);
  if (it == impl_->targets.end()) return {};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

}  // namespace tethered
