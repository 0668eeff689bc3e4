// The scene pass: lights, the shadow map, each camera with its sky, and every mesh renderer.
#include <cstdio>

#include "runtime/render/render_impl.h"
#include "runtime/ui/ui_system_impl.h"

namespace tethered {

// Rebuilds the frame's light lists from the registered lights. The shadow pass, the sky and the
// mesh uniforms read sun and points as raw pointers, so this has to run before them in each frame.
void RenderSystem::Impl::GatherLights() {
  sun = nullptr;
  points.clear();
  // Starting below zero lets a directional light of intensity 0 still become the sun. The
  // comparison is strict, so of intensities 0.8, 1.2 and 1.2 the second light wins and the third
  // does not replace it.
  float best = -1;
  for (auto& w : lights) {
    Light* l = Live<Light>(w);
    if (!l || !l->IsActiveAndEnabled()) continue;
    if (l->type == LightType::Directional) {
      if (l->intensity > best) best = l->intensity, sun = l;
    } else if (l->intensity > 0 && l->range > 0) {
      // A lamp without intensity or range could light nothing, so it never takes one of the
      // limited shader slots.
      points.push_back(l);
    }
  }
}

// Rounds the edges rather than the size, so cameras that share an edge meet without a gap or
// overlap: at 1279 pixels, a left half ends at lround(639.5) = 640 and a right half starts there.
// Returns false when less than one pixel is left, in which case out must not be drawn to.
bool RenderSystem::Impl::ViewportPixels(const Camera& cam, int fullW, int fullH, PixelRect& out) {
  const Rect& vr = cam.viewport;
  out.x0 = static_cast<int>(std::lround(std::clamp(vr.x, 0.0f, 1.0f) * fullW));
  out.y0 = static_cast<int>(std::lround(std::clamp(vr.y, 0.0f, 1.0f) * fullH));
  out.x1 = static_cast<int>(std::lround(std::clamp(vr.x + vr.w, 0.0f, 1.0f) * fullW));
  out.y1 = static_cast<int>(std::lround(std::clamp(vr.y + vr.h, 0.0f, 1.0f) * fullH));
  return out.x1 > out.x0 && out.y1 > out.y0;
}

// Gives the size used for planning only. The screen counts at full output size here even when the
// scene is drawn smaller; DrawCamera works its rectangle out again from the framebuffer it really
// draws into.
void RenderSystem::Impl::TargetPixels(const Camera& cam, int& w, int& h) const {
  if (cam.targetTexture.name.empty()) {
    w = outputW, h = outputH;
  } else {
    w = std::max(cam.targetTexture.width, 1);
    h = std::max(cam.targetTexture.height, 1);
  }
}

// Finds out what the interface hides and which pictures it shows, so that PlanCameras can leave
// out cameras nobody would see. With another kind of UI system the view comes back empty: nothing
// is hidden and no picture counts as shown.
RenderSystem::Impl::InterfaceView RenderSystem::Impl::ScanInterface() {
  InterfaceView view;
  auto* ui = dynamic_cast<UISystemImpl*>(&engine.Get<UISystem>());
  if (!ui) return view;
  const Vec2 screen = ui->ScreenSize();
  // In drawing order: an opaque element over the whole screen hides the scene and every
  // picture drawn before it.
  ui->ForEachElement([&](GameObject& o, const Rect& r, float) {
    const Image* img = o.GetComponent<Image>();
    if (!img || !img->Enabled()) return;
    const float alpha = img->color.a * img->CanvasAlpha();
    if (!img->picture.empty()) {
      // An all but invisible image does not keep the camera behind its picture running.
      if (alpha > 0.002f) view.pictures.insert(img->picture);
      return;  // a picture may have holes
    }
    // Only a plain, square-cornered, fully filled and opaque image can hide what is under it;
    // anything else may let the scene show through.
    if (img->fillMethod != FillMethod::None || img->cornerRadius > 0 || alpha < 0.999f) return;
    if (const Button* b = o.GetComponent<Button>(); b && b->Enabled()) return;  // it sinks
    if (screen.x > 0 && screen.y > 0 && r.x <= 0 && r.y <= 0 && r.x + r.w >= screen.x &&
        r.y + r.h >= screen.y) {
      // Pictures met so far lie under this element and are forgotten, while later ones are still
      // added. A map under a full-screen menu therefore stops being drawn, but a map on top of
      // that menu goes on.
      view.coversScreen = true;
      view.pictures.clear();
    }
  });
  return view;
}

// Picks the cameras worth drawing this frame, in drawing order. It starts from the active ones,
// then drops those whose result is not shown and those a later camera paints over.
std::vector<Camera*> RenderSystem::Impl::PlanCameras() {
  std::vector<Camera*> cams;
  for (auto& w : cameras)
    if (Camera* c = Live<Camera>(w); c && c->IsActiveAndEnabled()) cams.push_back(c);
  // Target cameras come first whatever their depth, because Render() draws the list up to the
  // first screen camera as one group. The sort is stable, so cameras of equal depth keep their
  // order of registration.
  std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
    const bool at = !a->targetTexture.name.empty(), bt = !b->targetTexture.name.empty();
    if (at != bt) return at;
    return a->depth < b->depth;
  });
  InterfaceView view = ScanInterface();
  const bool screenHidden = view.coversScreen;
  std::set<std::string>& shown = view.pictures;
  const bool anyTarget = std::any_of(cams.begin(), cams.end(),
                                     [](Camera* c) { return !c->targetTexture.name.empty(); });
  // A target also counts as shown when an active mesh carries its name as texture, whether or not
  // that mesh is in view.
  if (anyTarget && !screenHidden)
    for (auto& e : renderers)
      if (!e.raw->material.texture.empty() && Live<MeshRenderer>(e.weak) && e.raw->mesh &&
          e.raw->IsActiveAndEnabled())
        shown.insert(e.raw->material.texture);

  std::vector<Camera*> plan;
  for (size_t i = 0; i < cams.size(); ++i) {
    Camera& c = *cams[i];
    const std::string& target = c.targetTexture.name;
    // A screen camera is dropped when the interface hides the whole screen; a target camera is
    // dropped when nobody shows its picture.
    if (target.empty() ? screenHidden : !shown.count(target)) continue;
    int w = 0, h = 0;
    TargetPixels(c, w, h);
    PixelRect mine;
    if (!ViewportPixels(c, w, h, mine)) continue;
    // A later camera into the same target that clears (colour or sky) paints every pixel of its
    // viewport, so whatever this one drew there is never seen.
    bool covered = false;
    // Only later cameras are asked, since an earlier one cannot paint over this one. A full-screen
    // skybox camera at depth 1 makes one at depth 0 pointless, while a depth-only camera at depth
    // 1 keeps what lies below it.
    for (size_t j = i + 1; j < cams.size() && !covered; ++j) {
      const Camera& later = *cams[j];
      if (later.targetTexture.name != target) continue;
      if (later.clearFlags != CameraClear::Skybox && later.clearFlags != CameraClear::SolidColor)
        continue;
      PixelRect theirs;
      covered = ViewportPixels(later, w, h, theirs) && theirs.Contains(mine);
    }
    if (!covered) plan.push_back(&c);
  }
  return plan;
}

// Draws one frame. The order matters: lights and the camera plan come first, then mesh placements,
// then the shadow map, then the target pictures that meshes may use as textures, and last the
// screen cameras, the scene picture and the interface on top.
void RenderSystem::Impl::Render() {
  stats = {};
  if (!graphics) return;
  ++frames;
  passNow = {};
  // A pass of -1 charges no pass and only starts the clock, so the prepare pass is measured from
  // here.
  MarkPass(-1);
  Sweep();
  GatherLights();
  if (offscreen) EnsureTarget(offscreenTarget, outputW, outputH);

  const std::vector<Camera*> cams = PlanCameras();

  // Done once for all cameras and before the shadow map, since both cull by the entry's centre and
  // radius and draw with its model matrix.
  for (auto& e : renderers)
    if (e.raw->mesh && e.raw->IsActiveAndEnabled()) UpdatePlacement(e);

  // Shadows cover what the main screen camera sees.
  Camera* reference = nullptr;
  // The first screen camera tagged MainCamera wins, otherwise the first screen camera in the plan.
  // If the plan holds no screen camera, reference stays null and no shadow map is drawn.
  for (Camera* c : cams) {
    if (!c->targetTexture.name.empty()) continue;
    if (c->gameObject().Tag() == "MainCamera") {
      reference = c;
      break;
    }
    if (!reference) reference = c;
  }
  MarkPass(kPrepare);
  // Only a finished DrawShadowMap sets this again. If it is skipped or gives up, the meshes are
  // drawn without shadows instead of with last frame's matrix.
  shadowReady = false;
  const RenderSettings& rs = engine.Get<RenderSettings>();
  if (reference && sun && sun->shadows && rs.shadows && sun->intensity > 0 && sw.shadows) {
    DrawShadowMap(*reference);
    MarkPass(kShadows);
  }
  stats.shadows = shadowReady;

  // Target cameras first, into their own framebuffers; the screen's into the scene picture.
  size_t firstScreen = 0;
  for (; firstScreen < cams.size() && !cams[firstScreen]->targetTexture.name.empty();
       ++firstScreen) {
    // A picture not redrawn this frame keeps the last one; a new one is drawn at once.
    Camera& cam = *cams[firstScreen];
    // With an interval of 2, an existing picture is redrawn on even frames only. One without a
    // framebuffer has nothing older to show, so it does not wait.
    auto t = targets.find(cam.targetTexture.name);
    const bool drawn = t != targets.end() && t->second.fbo;
    if (!drawn || sw.targetInterval <= 1 || frames % sw.targetInterval == 0) DrawCamera(cam);
  }
  // Must come before the screen cameras: it chooses the sceneFbo, sceneW and sceneH that
  // DrawCamera reads, and clears that picture once for all of them.
  PrepareScene();
  MarkPass(kOpaque);
  for (size_t i = firstScreen; i < cams.size(); ++i) DrawCamera(*cams[i]);
  PresentScene();
  DrawInterface();
  MarkPass(kInterface);
  stats.gpuMeshes = static_cast<int>(meshes.size());
  stats.gpuTextures = static_cast<int>(
      std::count_if(textures.begin(), textures.end(), [](const auto& t) { return t.second.id; }));
  glBindVertexArray(0);
  glUseProgram(0);
  if (passTiming) passTimes.push_back(passNow);
}

// Chooses where the screen cameras draw: straight into the output, into a smaller sceneTarget that
// is scaled up later, or into the multisampled msFbo that is resolved into sceneTarget. When a
// framebuffer cannot be had, sceneFbo stays the output, and PresentScene then has nothing to do.
void RenderSystem::Impl::PrepareScene() {
  const bool low = sw.sceneScale < 1;
  const bool multisample = !low && sw.multisample && !software && sceneSamples > 1;
  sceneW = outputW, sceneH = outputH;
  sceneFbo = OutputFbo();
  if (low) {
    // At a scale of 0.5, an output of 1281 by 721 gives a scene of 641 by 361. The lower bound on
    // the factor and the one-pixel minimum keep a tiny scale or window from asking for an empty
    // framebuffer.
    const float k = std::max(sw.sceneScale, 0.1f);
    sceneW = std::max(1, static_cast<int>(std::lround(outputW * k)));
    sceneH = std::max(1, static_cast<int>(std::lround(outputH * k)));
    if (EnsureTarget(sceneTarget, sceneW, sceneH)) {
      sceneFbo = sceneTarget.fbo;
    } else {
      // The output is drawn directly after all, so the size has to go back to the full one or only
      // a corner would be filled.
      sceneW = outputW, sceneH = outputH;
    }
  } else if (multisample && EnsureMultisample(sceneW, sceneH, sceneSamples) &&
             EnsureTarget(sceneTarget, sceneW, sceneH)) {
    // Both framebuffers are needed here, as the samples are resolved into sceneTarget before they
    // can be sampled as a texture.
    sceneFbo = msFbo;
  }
  if (sceneFbo == OutputFbo()) {
    // Nothing of another size stays allocated for a tier no longer drawn.
    if (sceneTarget.fbo) DeleteTarget(sceneTarget);
    if (msFbo) ReleaseMultisample();
  } else if (low && msFbo) {
    ReleaseMultisample();
  }
  // Whatever no camera covers is black; a scene picture is later drawn over the whole output,
  // so only the picture needs clearing then.
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, sceneW, sceneH);
  // A clear obeys the scissor box and the write masks, so state left by an earlier pass could
  // otherwise leave parts of the picture uncleared.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Brings the finished scene picture to the output, before the interface is drawn over it. Depth
// test, blending and culling are switched off so the triangle replaces every pixel of the output.
void RenderSystem::Impl::PresentScene() {
  if (sceneFbo == OutputFbo()) return;
  glDisable(GL_SCISSOR_TEST);
  if (sceneFbo == msFbo) {
    // Resolve the samples into the plain target: a multisampled picture may only be copied at
    // its own size and format.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneTarget.fbo);
    glBlitFramebuffer(0, 0, sceneW, sceneH, 0, 0, sceneW, sceneH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // A textured triangle over the output: a scaling blit is far slower on software renderers.
  glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
  glViewport(0, 0, outputW, outputH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glUseProgram(presentProgram);
  glUniform1i(presentScene, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneTarget.color);
  // Nearest pixels cost a software renderer half of what filtering does.
  const GLint filter = sw.smoothUpscale ? GL_LINEAR : GL_NEAREST;
  // Set on every present because the same texture is kept while a change of quality may flip
  // smoothUpscale.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  // Depth writes have to be on again, as a later depth clear has no effect while the mask is off.
  glDepthMask(GL_TRUE);
  MarkPass(kPresent);
}

// Draws the depth of the shadow casters as the sun sees them, over a square area ahead of the
// reference camera. Needs a non-null sun. If the map cannot be made it returns early and
// shadowReady stays false.
void RenderSystem::Impl::DrawShadowMap(const Camera& ref) {
  const RenderSettings& rs = engine.Get<RenderSettings>();
  if (!EnsureShadowMap(rs.shadowResolution)) return;
  const Vec3 dir = sun->transform().Forward().Normalized();
  const Vec3 eye = ref.transform().Position();
  const float distance = std::max(rs.shadowDistance, 5.0f);
  // With a shadow distance of 100 the area reaches 60 to each side of a centre 45 ahead of the
  // camera. Looking across the light, that covers from 15 behind the camera to 105 in front.
  const float radius = distance * 0.6f;
  Vec3 centre = eye + ref.transform().Forward() * (distance * 0.45f);
  // Snap the centre to whole shadow texels so edges do not crawl as the camera moves.
  Mat4 look = LookAlong({}, dir);
  Vec3 lc = look.TransformPoint(centre);
  // With a radius of 60 and a map of 2048, a texel is about 0.059 units wide. The grid is laid out
  // by a view at the world's origin, so it depends on the sun's direction alone and not on where
  // the camera stands.
  const float texel = 2 * radius / static_cast<float>(shadowSize);
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  centre = render::Inverse(look).TransformPoint(lc);
  // The light's eye backs off beyond the covered area, so that tall or distant casters towards the
  // sun still land in the map. For a radius of 60 it stands 180 from the centre and sees 250 deep,
  // 70 past the centre.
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
  // Without culling, an open or one-sided mesh casts its shadow whichever way it faces the sun.
  glDisable(GL_CULL_FACE);
  // Pushes the stored depth slightly away from the light, so lit surfaces do not shade themselves
  // in stripes. It is switched off again below, because the cameras' own depth must not be
  // shifted.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram.id);
  glUniformMatrix4fv(shadowProgram.lightViewProj, 1, GL_FALSE, vp.m);
  for (auto& e : renderers) {
    MeshRenderer& r = *e.raw;
    // The map stores only depth and cannot hold a half-shadow, so see-through materials cast none
    // at all; unlit ones are left out too.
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
  // The matrix must be the one the map was drawn with, since SetSceneUniforms hands it to the
  // shaders for looking up that same map.
  shadowMatrix = vp;
  shadowReady = true;
}

// Fills the sky program for both the per-pixel sky and the bake; the two differ only in the matrix
// they pass. It leaves skyProgram bound, so callers that draw meshes next must bind their own
// program again.
void RenderSystem::Impl::SetSkyUniforms(const Sky& theme, const Mat4& inv) {
  const RenderSettings& rs = engine.Get<RenderSettings>();
  Vec3 sunDir = theme.sunDirection;
  Color sunColor = theme.sunColor;
  if (sun) {
    // Forward is the way the light travels, so its negative points from the scene to the sun. The
    // colour stays the sky's own, scaled by the light's intensity up to 1.5: a sun of intensity 3
    // makes it no brighter than one of 1.5.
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
}

// Draws the sky into the six faces of a cube map, so a camera needs just one lookup per pixel.
// Returns true at once while the old bake still fits. It changes the bound framebuffer, viewport
// and scissor state, so a caller has to set its own afterwards.
bool RenderSystem::Impl::BakeSkyCube(const Sky& theme) {
  const RenderSettings& rs = engine.Get<RenderSettings>();
  // What the baked picture depends on besides the sky, coarsely: small drifts of the sun are not
  // worth a bake.
  char key[160];
  const Vec3 s = sun ? sun->transform().Forward() : Vec3{};
  // An intensity of -1 keeps a scene without a sun apart from one whose sun has intensity 0.
  const float k = sun ? sun->intensity : -1;
  // Two decimals make the key coarse: a direction of 0.701 and one of 0.704 both print as 0.70 and
  // share a bake, while 0.706 prints as 0.71 and starts a new one.
  std::snprintf(key, sizeof key, "%.2f %.2f %.2f %.2f|%.2f %.2f %.2f %d", s.x, s.y, s.z, k,
                rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, rs.fog ? 1 : 0);
  const double now = engine.time().unscaledTime;
  // Only a sky with clouds grows old, and then only after kSkyRefreshSeconds; one without clouds
  // is kept until the key or the sky changes.
  const bool old = theme.clouds > 0 && now - skyBakedAt > kSkyRefreshSeconds;
  if (skyCube && skyKey == key && bakedSky == theme && !old) return true;
  if (!skyCube) {
    glGenTextures(1, &skyCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skyCube);
    for (int f = 0; f < 6; ++f)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, kSkyCubeSize, kSkyCubeSize, 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The faces have no smaller levels, and the default minifying filter expects them: without
    // this setting the texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (GLenum w : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
      glTexParameteri(GL_TEXTURE_CUBE_MAP, w, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &skyCubeFbo);
  }
  // Each face's view: the direction of a pixel at (u, v) in -1..1 is u * S + v * T + F, the
  // cube map's own convention, so a lookup by direction finds what was baked for it.
  struct Face {
    Vec3 s, t, f;
  };
  // Listed as +X, -X, +Y, -Y, +Z, -Z, the order of the GL face constants, because the loop adds
  // the index to the first of them.
  static const Face faces[6] = {
      {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
      {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
  };
  glBindFramebuffer(GL_FRAMEBUFFER, skyCubeFbo);
  glViewport(0, 0, kSkyCubeSize, kSkyCubeSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  bool ok = true;
  for (int i = 0; i < 6 && ok; ++i) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + i,
                           skyCube, 0);
    ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) break;
    // This matrix takes the place of an inverse view-projection: it turns (u, v, 1, 1) into u * S
    // + v * T + F with w = 1. On the first face, u = 0.5 and v = 0 give the direction (1, 0,
    // -0.5).
    Mat4 m;
    const Face& f = faces[i];
    const Vec3 cols[3] = {f.s, f.t, f.f};
    for (int c = 0; c < 3; ++c) {
      m.at(0, c) = cols[c].x;
      m.at(1, c) = cols[c].y;
      m.at(2, c) = cols[c].z;
      m.at(3, c) = 0;
    }
    m.at(0, 3) = m.at(1, 3) = m.at(2, 3) = 0;
    m.at(3, 3) = 1;
    SetSkyUniforms(theme, m);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
  }
  if (!ok) {
    // DrawCamera stops asking for a bake once warned holds this same key, so the two strings must
    // stay equal.
    WarnOnce("skycube", "render: the sky cannot be baked on this device; drawing it per pixel");
    ReleaseSkyCube();
    return false;
  }
  // Recorded only when all six faces are drawn. DrawSky takes a non-empty skyKey as the sign that
  // the cube can be used.
  skyKey = key;
  bakedSky = theme;
  skyBakedAt = now;
  return true;
}

void RenderSystem::Impl::DrawSky(const Sky& theme, const render::CameraMatrices& m, float aspect,
                                 const Camera& cam) {
  // Rotation only: the sky is infinitely far away.
  const Mat4 viewRot = render::ViewMatrix({}, m.rotation);
  // An orthographic camera looks the same way at every pixel and would show a single point of the
  // sky, so its sky is drawn with a 60 degree perspective instead.
  const Mat4 proj = cam.orthographic ? render::Perspective(60, aspect, 0.3f, 1000) : m.projection;
  const Mat4 inv = render::Inverse(proj * viewRot);
  if (!sw.pixelSky && skyCube && !skyKey.empty()) {
    glUseProgram(skyCubeProgram.id);
    glUniformMatrix4fv(skyCubeProgram.invViewProj, 1, GL_FALSE, inv.m);
    // Unit 2, as the mesh programs use unit 0 for the material texture and unit 1 for the shadow
    // map.
    glUniform1i(skyCubeProgram.sky, 2);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_CUBE_MAP, skyCube);
    // DrawRenderer binds its texture without choosing a unit, so unit 0 has to be the active one
    // again.
    glActiveTexture(GL_TEXTURE0);
  } else {
    SetSkyUniforms(theme, inv);
  }
  // At the far plane: only pixels no object covered pass the depth test.
  glEnable(GL_DEPTH_TEST);
  // The depth buffer was cleared to 1 and the sky lies at exactly that depth; a strict GL_LESS
  // would reject all of it.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
}

// Draws one planned camera: clear, opaque meshes, sky, then transparent meshes. It culls by the
// placements computed earlier in the frame, and a camera whose target cannot be made draws
// nothing.
void RenderSystem::Impl::DrawCamera(Camera& cam) {
  int fullW = sceneW, fullH = sceneH;
  GLuint fbo = sceneFbo;
  if (!cam.targetTexture.name.empty()) {
    Target& t = targets[cam.targetTexture.name];
    if (!EnsureTarget(t, cam.targetTexture.width, cam.targetTexture.height)) return;
    t.lastUsed = frames;
    fbo = t.fbo;
    fullW = t.width;
    fullH = t.height;
  }
  // A camera into a target (the map) counts as one pass; the screen's are split up.
  const bool intoTarget = !cam.targetTexture.name.empty();
  auto mark = [&](int pass) { MarkPass(intoTarget ? kMap : pass); };
  PixelRect px;
  if (!ViewportPixels(cam, fullW, fullH, px)) return;
  const int x0 = px.x0, y0 = px.y0, x1 = px.x1, y1 = px.y1;
  ++stats.cameras;
  // The bake has to come before the framebuffer, viewport and scissor are set below, because it
  // changes all three.
  if (!sw.pixelSky && cam.clearFlags == CameraClear::Skybox && !warned.count("skycube"))
    if (const auto& theme = engine.Get<RenderSettings>().sky) BakeSkyCube(*theme);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(x0, y0, x1 - x0, y1 - y0);
  // The viewport does not limit a clear. Without the scissor box, a camera in one corner would
  // wipe the whole picture.
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);

  const float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
  const render::CameraMatrices m = render::MatricesOf(cam, aspect);
  const RenderSettings& rs = engine.Get<RenderSettings>();

  const Sky* sky = cam.clearFlags == CameraClear::Skybox && rs.sky ? &*rs.sky : nullptr;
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
  // The view distance spares what lies wholly beyond it; the map's own camera sees everything.
  const float far = cam.targetTexture.name.empty() ? sw.viewDistance : 0;
  std::vector<RendererEntry*> opaque, transparent;
  for (auto& e : renderers) {
    MeshRenderer& r = *e.raw;
    if (!r.mesh || !r.IsActiveAndEnabled()) continue;
    // Keeps both the shift and the index into layerCullDistances in range, whatever layer number
    // an object carries.
    const int layer = std::clamp(r.gameObject().Layer(), 0, 31);
    if (!(cam.cullingMask & (1u << layer))) continue;
    const float cull = cam.layerCullDistances[layer];
    if (cull > 0 && (r.transform().Position() - m.eye).Length() > cull) continue;
    if (far > 0 && (e.centre - m.eye).Length() - e.radius > far) continue;
    if (fr.Outside(e.centre, e.radius)) continue;
    (r.material.color.a < 0.999f ? transparent : opaque).push_back(&e);
  }
  // Blending mixes with what is already there, so the farther mesh must be drawn first. Squared
  // distances give the same order without a square root.
  std::sort(transparent.begin(), transparent.end(), [&](RendererEntry* a, RendererEntry* b) {
    return (a->centre - m.eye).Dot(a->centre - m.eye) > (b->centre - m.eye).Dot(b->centre - m.eye);
  });

  // Below high, a mesh no lit lamp reaches takes the program without lamps; both get this
  // camera's uniforms now, and each draw picks its own.
  lampsInShader.clear();
  if (sw.pixelLighting) {
    drawProgram = &meshProgram;
  } else {
    // The lamp program is only set up when there are lamps. DrawRenderer cannot pick it otherwise,
    // because lampsInShader is then empty.
    if (!points.empty()) {
      drawProgram = &vertexLitProgram;
      glUseProgram(drawProgram->id);
      SetSceneUniforms(vp, m.eye);
    }
    drawProgram = &vertexLitPlainProgram;
  }
  glUseProgram(drawProgram->id);
  SetSceneUniforms(vp, m.eye);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  // Near to far, so hidden pixels are rejected by depth before they are shaded.
  std::sort(opaque.begin(), opaque.end(), [&](RendererEntry* a, RendererEntry* b) {
    return (a->centre - m.eye).Dot(a->centre - m.eye) < (b->centre - m.eye).Dot(b->centre - m.eye);
  });
  for (RendererEntry* e : opaque) DrawRenderer(*e);
  mark(kOpaque);
  if (sky) {
    DrawSky(*sky, m, aspect, cam);
    // DrawSky bound another program. DrawRenderer calls glUseProgram only when its choice changes,
    // so the program named by drawProgram must really be the bound one.
    glUseProgram(drawProgram->id);
    glEnable(GL_CULL_FACE);
    mark(kSky);
  }
  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    // Alpha has factors of its own so the picture stays opaque: alpha 0.5 over 1 gives 0.5 + 0.5 =
    // 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent meshes are still hidden by opaque ones but write no depth, so they do not cut
    // holes into each other.
    glDepthMask(GL_FALSE);
    for (RendererEntry* e : transparent) DrawRenderer(*e);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    mark(kTransparent);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
}

// Sends everything that is the same for all meshes of a camera. The values go to the bound
// program, so drawProgram must be set and in use before the call.
void RenderSystem::Impl::SetSceneUniforms(const Mat4& vp, Vec3 eye) {
  const RenderSettings& rs = engine.Get<RenderSettings>();
  const MeshProgram& p = *drawProgram;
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
  if (&p == &vertexLitProgram) lampsInShader.clear();
  for (int i = 0; i < n; ++i) {
    const Vec3 lp = near[i]->transform().Position();
    // Remembers just the lamps that made it into the shader, so DrawRenderer tests a mesh against
    // the lamps that could really light it.
    if (&p == &vertexLitProgram) lampsInShader.push_back({lp, near[i]->range});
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

// Draws one mesh with the program that suits it. The camera's uniforms must already be in each
// program it can choose; a mesh without GPU data is skipped.
void RenderSystem::Impl::DrawRenderer(RendererEntry& e) {
  MeshRenderer& r = *e.raw;
  GpuMesh* g = MeshFor(r.mesh);
  if (!g) return;
  if (drawProgram != &meshProgram) {
    // A lamp lights nothing beyond its range, so a mesh wholly outside every lamp's reach looks
    // the same without them, for less per pixel.
    const bool lampsReach = std::any_of(lampsInShader.begin(), lampsInShader.end(), [&](auto& l) {
      // Two spheres touch when their centres are closer than both radii together: a lamp of range
      // 5 reaches a mesh of radius 1 at 5.5, but not at 6.5.
      return (l.position - e.centre).Length() < l.range + e.radius;
    });
    const MeshProgram* want = lampsReach ? &vertexLitProgram : &vertexLitPlainProgram;
    // A program keeps its uniforms while another is in use, so switching back and forth needs no
    // second upload of the camera's values.
    if (want != drawProgram) glUseProgram((drawProgram = want)->id);
  }
  const MeshProgram& p = *drawProgram;
  const Material& mat = r.material;
  glUniformMatrix4fv(p.model, 1, GL_FALSE, e.model.m);
  glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, e.normal.m);
  glUniform4f(p.uvTransform, mat.textureScale.x, mat.textureScale.y, mat.textureOffset.x,
              mat.textureOffset.y);
  glUniform4f(p.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
  const GpuTexture t = Texture(mat.texture, false);
  // Something is bound even without a texture, or the picture of the mesh drawn before would stay
  // on the unit.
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

}  // namespace tethered
