// The renderer's resources: set-up and release, targets, shadow map, meshes, textures, fonts and
// the registries of renderers, cameras and lights.
#include "runtime/render/render_impl.h"

#include "platform/assets.h"
#include "runtime/render/shaders.h"

namespace tethered {

// Creates, caches and frees the renderer's GL objects, so its methods need a current context
// wherever they touch one. Init builds the programs and the few fixed objects; the rest is made on
// first use by the Ensure methods, MeshFor, Texture and SyncAtlas, which return early while what
// they hold still fits. Sweep drops what has expired or gone unused, and Release frees everything
// and zeroes the handles, so that a zero handle means "not made yet" throughout. Failures are
// logged through WarnOnce, which remembers its keys, so one that recurs every frame gives a single
// line.
void RenderSystem::Impl::WarnOnce(const std::string& key, const std::string& text) {
  if (warned.insert(key).second) engine.Get<Log>().Warning(text);
}

// Returns false with the build error in *error, if given, after freeing whatever was built. The
// programs form a chain in which each is built only if the one before it succeeded, so err still
// holds the first failure's message at the end.
bool RenderSystem::Impl::Init(std::string* error) {
  std::string err;
  const auto dialect = gles ? render::ShaderDialect::Es300 : render::ShaderDialect::Desktop330;
  meshProgram.id = render::BuildProgram(render::MeshShader(), dialect, &err);
  if (meshProgram.id)
    vertexLitProgram.id = render::BuildProgram(render::VertexLitMeshShader(), dialect, &err);
  if (vertexLitProgram.id)
    vertexLitPlainProgram.id =
        render::BuildProgram(render::VertexLitPlainMeshShader(), dialect, &err);
  if (vertexLitPlainProgram.id)
    shadowProgram.id = render::BuildProgram(render::ShadowShader(), dialect, &err);
  if (shadowProgram.id) skyProgram.id = render::BuildProgram(render::SkyShader(), dialect, &err);
  if (skyProgram.id)
    skyCubeProgram.id = render::BuildProgram(render::SkyCubeShader(), dialect, &err);
  if (skyCubeProgram.id)
    presentProgram = render::BuildProgram(render::PresentShader(), dialect, &err);
  // A non-zero presentProgram proves the whole chain, as it is only built once all the others
  // exist.
  bool built = presentProgram != 0;
  for (int k = 0; built && k < render::kUiShaderKinds; ++k) {
    UiProgram& ui = uiPrograms[k];
    ui.id =
        render::BuildProgram(render::UiShader(static_cast<render::UiShaderKind>(k)), dialect, &err);
    built = ui.id != 0;
  }
  if (!built) {
    if (error) *error = err;
    // Works on a half-built set because Release skips handles that are zero.
    Release();
    return false;
  }
  // Uniform locations are looked up only once every program has linked; a program built again
  // needs its lookup repeated.
  meshProgram.Locate();
  vertexLitProgram.Locate();
  vertexLitPlainProgram.Locate();
  shadowProgram.Locate();
  skyProgram.Locate();
  skyCubeProgram.Locate();
  presentScene = glGetUniformLocation(presentProgram, "uScene");
  for (UiProgram& ui : uiPrograms) ui.Locate();
  // Desktop GL filters across a cube map's faces only when asked; GLES 3 always does.
  if (!gles) glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glGenVertexArrays(1, &emptyVao);
  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  // Attributes 0, 1 and 2 are position, picture coordinates and place within the rectangle, two
  // floats each. They must match UiVertex and the interface shaders. The vertex array remembers
  // uiVbo for them, so later code only refills the buffer.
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
  // The texture has no mipmaps, and GL's default minifying filter needs them; without this setting
  // it would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  graphics = true;
  return true;
}

// Copes with a target that is only partly made. The reset also clears the size and lastUsed, so a
// second call does nothing and EnsureTarget sees an empty slot.
void RenderSystem::Impl::DeleteTarget(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = {};
}

// Serves both as the clean-up of a failed Init and as the full teardown. Handles are zeroed and
// maps emptied as they go, so calling it twice does no harm.
void RenderSystem::Impl::Release() {
  for (GLuint* p : {&meshProgram.id, &vertexLitProgram.id, &vertexLitPlainProgram.id,
                    &shadowProgram.id, &skyProgram.id, &skyCubeProgram.id, &presentProgram})
    if (*p) glDeleteProgram(*p), *p = 0;
  for (UiProgram& ui : uiPrograms)
    if (ui.id) glDeleteProgram(ui.id), ui.id = 0;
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
  DeleteTarget(sceneTarget);
  ReleaseMultisample();
  ReleaseSkyCube();
  // Only the texture goes; the loaded font stays. Setting size to 0 makes SyncAtlas allocate new
  // storage instead of updating a texture that no longer exists.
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

// Keeps the target, picture included, while the size is unchanged; a new size means new GL names,
// so a colour texture id must not be held across calls. Sizes below 1 are raised to 1 before the
// comparison, so a zero-sized request does not rebuild each time.
bool RenderSystem::Impl::EnsureTarget(Target& t, int w, int h) {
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
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Framebuffer 0 is left bound whenever a target was made, so the caller has to bind t.fbo
  // itself.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    WarnOnce("fbo", "render: a render target could not be created; it stays blank");
    // The slot is emptied, so the next call tries again, while the warning is given just once.
    DeleteTarget(t);
  }
  return ok;
}

// Makes the multisampled framebuffer the scene can be drawn into. Its attachments are
// renderbuffers, which no shader can sample, so the picture has to be resolved with a blit before
// use. False means there is none to draw into.
bool RenderSystem::Impl::EnsureMultisample(int w, int h, int samples) {
  if (msFbo && msW == w && msH == h && msSamples == samples) return true;
  ReleaseMultisample();
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  // The device's limit caps the request: 8 samples where 4 is the most gives 4. Below 2 there is
  // nothing to gain, and it returns false without a warning.
  samples = std::min(samples, static_cast<int>(most));
  if (samples < 2) return false;
  glGenRenderbuffers(1, &msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glGenRenderbuffers(1, &msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
  glGenFramebuffers(1, &msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    WarnOnce("msaa", "render: no multisampled framebuffer on this device; edges stay jagged");
    ReleaseMultisample();
    // Clearing the requested count records that multisampling is off after this failure.
    sceneSamples = 0;
    return false;
  }
  // Recorded only after the completeness check, so a failed attempt can never match the early
  // return above.
  msW = w, msH = h, msSamples = samples;
  return true;
}

void RenderSystem::Impl::ReleaseMultisample() {
  if (msFbo) glDeleteFramebuffers(1, &msFbo), msFbo = 0;
  if (msColor) glDeleteRenderbuffers(1, &msColor), msColor = 0;
  if (msDepth) glDeleteRenderbuffers(1, &msDepth), msDepth = 0;
  msW = msH = msSamples = 0;
}

void RenderSystem::Impl::ReleaseSkyCube() {
  if (skyCubeFbo) glDeleteFramebuffers(1, &skyCubeFbo), skyCubeFbo = 0;
  if (skyCube) glDeleteTextures(1, &skyCube), skyCube = 0;
  // The key goes with the cube, so that it cannot describe a cube that is no longer there.
  skyKey.clear();
}

bool RenderSystem::Impl::EnsureShadowMap(int size) {
  // Clamped before the comparison, so a steady request for 8192 matches the stored 4096 and does
  // not rebuild the map.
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
  // With compare mode on, a lookup returns the result of testing a depth against the stored one,
  // not the depth itself. The linear filter then blends neighbouring results, which softens shadow
  // edges. The shader must read it through a shadow sampler.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    WarnOnce("shadow", "render: no shadow map on this device; drawing without shadows");
    // Both handles go back to zero, so the next call tries again.
    glDeleteFramebuffers(1, &shadowFbo), shadowFbo = 0;
    glDeleteTextures(1, &shadowTexture), shadowTexture = 0;
    return false;
  }
  shadowSize = size;
  return true;
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version has moved on. The
// result is null for a missing mesh or one without indices, so callers must check. The pointer is
// into the meshes map and lasts until Sweep or Release erases the entry.
GpuMesh* RenderSystem::Impl::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->indices.empty()) return nullptr;
  GpuMesh& g = meshes[mesh->Id()];
  if (g.vao && g.version == mesh->Version()) return &g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The index buffer binding is stored in the vertex array, so it must be made while g.vao is
    // bound. The attribute layout is stored there too and is set only once.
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
  // A changed mesh is uploaded whole; the buffer names stay the same, so the vertex array remains
  // valid.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
               mesh->vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Unbound so that a later index buffer binding elsewhere does not overwrite this mesh's.
  glBindVertexArray(0);
  g.count = static_cast<GLsizei>(mesh->indices.size());
  g.version = mesh->Version();
  // A weak reference: the cache does not keep the mesh alive, and Sweep frees the buffers once it
  // has expired.
  g.source = mesh;
  return &g;
}

// The caller owns the returned texture. Mipmaps are made from level 0, so they have to come after
// its upload.
GLuint RenderSystem::Impl::Upload(const render::Image& img, bool repeat) {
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

// Looks for a name among the render targets, then the cache, the assets, the built-in icons and
// last the patterns. A target therefore hides a file of the same name. An id of 0 means "draw
// untextured".
GpuTexture RenderSystem::Impl::Texture(const std::string& name, bool forInterface) {
  if (name.empty()) return {};
  if (auto t = targets.find(name); t != targets.end() && t->second.color) {
    // The stamp counts as use and keeps Sweep from deleting a target that is still being shown.
    t->second.lastUsed = frames;
    return {t->second.color, t->second.width, t->second.height};
  }
  // The two uses differ in wrapping, which is a property of the texture. "crate" is held as
  // "ui:crate" clamped at its edges and as "3d:crate" repeating, and is uploaded twice if both are
  // asked for.
  const std::string key = (forInterface ? "ui:" : "3d:") + name;
  if (auto it = textures.find(key); it != textures.end()) {
    it->second.lastUsed = frames;
    return it->second;
  }
  render::Image img;
  std::string err;
  bool found = false;
  img = render::LoadTextureAsset(name, &found, &err);
  // The asset exists but could not be read. The built-in pictures are still tried, and as the key
  // is the same as below, the "no texture named" warning is not added to this one.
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
    t = {Upload(img, !forInterface), img.width, img.height, frames};
  }
  // A miss is cached as well, with id 0, so the assets are not searched again every frame. Sweep
  // passes over such entries, so a file added later is not picked up until Release empties the
  // map.
  textures[key] = t;
  return t;
}

// Loads each weight on first use. The failed flag stops a missing font from being read and
// reported again for every label; the atlas comes back even then, so callers must test
// font.Loaded() as DrawText does.
FontAtlas& RenderSystem::Impl::FontFor(bool isBold) {
  FontAtlas& f = isBold ? bold : regular;
  if (!f.font.Loaded() && !f.failed) {
    std::string err;
    if (!f.font.LoadAsset(isBold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf", &err)) {
      f.failed = true;
      engine.Get<Log>().Warning("render: " + err + "; text is not drawn");
    } else if (!f.font.LoadNote().empty()) {
      engine.Get<Log>().Warning("render: " + f.font.LoadNote());
    }
  }
  return f;
}

// Brings the atlas texture up to date with the font's copy in memory. When nothing has changed it
// returns without binding the texture.
void RenderSystem::Impl::SyncAtlas(FontAtlas& f) {
  if (!f.font.Dirty() && f.texture) return;
  if (!f.texture) glGenTextures(1, &f.texture);
  glBindTexture(GL_TEXTURE_2D, f.texture);
  // Rows are n single bytes, and GL expects rows to start on multiples of 4 by default; any other
  // n would come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const int n = f.font.AtlasSize();
  // A grown atlas, or a fresh texture whose size is 0, needs new storage. Otherwise the pixels are
  // replaced in the storage it has.
  if (f.size != n) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, n, n, 0, GL_RED, GL_UNSIGNED_BYTE, f.font.Atlas().data());
    f.size = n;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RED, GL_UNSIGNED_BYTE, f.font.Atlas().data());
  }
  f.font.ClearDirty();
}

// Dead renderers, cameras and lights leave their lists on every call; GPU objects are looked at
// only every 120 frames or after a scene change.
void RenderSystem::Impl::Sweep() {
  std::erase_if(renderers, [](const RendererEntry& e) { return !Live<MeshRenderer>(e.weak); });
  std::erase_if(cameras, [](const auto& w) { return !Live<Camera>(w); });
  std::erase_if(lights, [](const auto& w) { return !Live<Light>(w); });
  // Right after a scene change the old scene's meshes go before the new one's are uploaded, so
  // the two are never held at once.
  const bool sceneChanged = std::exchange(this->sceneChanged, false);
  if (frames % 120 == 0 || sceneChanged) {
    // Targets no camera has drawn into nor any picture shown for ten seconds or so.
    for (auto it = targets.begin(); it != targets.end();) {
      // As the check runs every 120 frames, a target can outlive the limit by about that much.
      if (frames - it->second.lastUsed > kUnusedFrames) {
        DeleteTarget(it->second);
        it = targets.erase(it);
      } else {
        ++it;
      }
    }
    // Pictures not shown for as long (the level previews once the selection is left) are read
    // again if they come back; kept, they added up over a session.
    for (auto it = textures.begin(); it != textures.end();) {
      // Entries with id 0 are remembered misses; they hold no GPU memory and are kept.
      if (it->second.id && frames - it->second.lastUsed > kUnusedFrames) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = meshes.begin(); it != meshes.end();) {
      // Meshes have no waiting time: the buffers go at the first pass after the last owner lets
      // the mesh go.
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

// Refreshes the matrices and bounding sphere of a renderer, and only when its transform or mesh
// has changed. It follows e.raw and r.mesh unchecked, so the renderer must be alive and have a
// mesh.
void RenderSystem::Impl::UpdatePlacement(RendererEntry& e) {
  const MeshRenderer& r = *e.raw;
  const uint64_t v = r.transform().WorldVersion();
  // The id is compared as well as the version, because a different mesh swapped in may carry the
  // same version number.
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
  // The length of each of the matrix's first three columns is the scale along that axis, and the
  // largest is used so that the sphere covers the box under rotation and uneven scale. Half
  // extents (3, 4, 0) have length 5; with scales 1, 2 and 1 the radius is 10.
  for (int c = 0; c < 3; ++c)
    s = std::max(s, Vec3{e.model.at(0, c), e.model.at(1, c), e.model.at(2, c)}.Length());
  e.radius = half.Length() * s;
}

}  // namespace tethered
