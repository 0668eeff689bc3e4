#pragma once
// Draws the scene and the interface at the end of every frame, once the window has handed it a
// GL context. Without one (headless runs, tests of game logic) it makes no GL call at all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace tethered {

class RenderSystem : public EngineSystem {
 public:
  using ProcLoader = void* (*)(const char* name);

  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;

  // Starts drawing with the context current on this thread: `loader` finds GL entry points
  // (SDL_GL_GetProcAddress), `gles` says whether the context is OpenGL ES 3. False, with the
  // reason, when the context is unusable; the system then stays headless.
  bool InitGraphics(ProcLoader loader, bool gles, std::string* error);
  // Frees every GL object; call while the context is still current.
  void ShutdownGraphics();
  bool HasGraphics() const;
  std::string GraphicsDescription() const;  // version and renderer of the context

  // Size in pixels of the window's drawable area (the default framebuffer).
  void SetOutputSize(int width, int height);
  // Draws into an own framebuffer of the output size instead of the window (tests).
  void SetOffscreen(bool offscreen);

  void EndFrame(Engine& engine) override;
  void BeforeSceneUnload(Engine& engine) override;
  // Draws one frame now: cameras with targets, screen cameras by depth, then the interface.
  void Render();
  // Waits until the GPU has finished the frames asked for (timing, read-back).
  void Finish();

  // The last frame drawn, RGBA with the top row first; false without graphics.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  bool SaveScreenshot(const std::string& path, std::string* error);

  struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;
    int triangles = 0;
    int uiElements = 0;
    bool shadows = false;
  };
  const FrameStats& LastFrame() const;

  // The cameras the next frame draws, in order: targets that a picture or a material shows,
  // then the screen's by depth, leaving out any whose whole viewport a later camera paints over
  // and all screen cameras while an opaque interface element covers the screen. Works headless.
  std::vector<const Camera*> CamerasToDraw();

  // The components announce themselves when they wake; the system drops them once destroyed.
  void Register(MeshRenderer& renderer);
  void Register(Camera& camera);
  void Register(Light& light);

  // Size of a camera target, for aspect ratios; {0, 0} for a name not drawn yet.
  Vec2 TargetSize(const std::string& name) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tethered
