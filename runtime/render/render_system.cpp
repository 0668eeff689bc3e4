#include "runtime/render/render_system.h"

#include "runtime/render/render_impl.h"

namespace tethered {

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

std::vector<const Camera*> RenderSystem::CamerasToDraw() {
  const std::vector<Camera*> plan = impl_->PlanCameras();
  return {plan.begin(), plan.end()};
}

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
