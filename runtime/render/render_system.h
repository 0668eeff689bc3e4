#pragma once
// Draws the scene and the interface at the end of every frame, once the window has handed it a
// GL context. Without one (headless runs, tests of game logic) it makes no GL call at all.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace tethered {

// How much the renderer spends on a frame. High is the full look: the sun's shadow map with a
// soft edge, the procedural sky worked out per pixel, multisampled edges on a graphics card.
// Low is for software rendering and slow devices: no shadows, the sky baked into a small cube map
// now and then, and the scene drawn at half the resolution each way and scaled up under an
// interface still drawn at full resolution. Lowest is for a phone with two slow cores: the scene
// at 0.4 of the resolution scaled up without smoothing, nothing drawn beyond 150 m, and pictures
// of cameras (the map) drawn every other frame.
enum class RenderQuality { Lowest, Low, High };
// What the player or the command line asks for; Auto picks by the renderer, then steps down the
// ladder (QualityLadder) while frames keep missing their budget.
enum class QualityChoice { Auto, Lowest, Low, High };

// Each costly step of drawing, with its own switch; a tier is a setting of all of them.
struct RenderSwitches {
  bool multisample = true;    // 4x on a graphics card (never on a software renderer)
  bool shadows = true;        // the sun's shadow map
  bool pixelSky = true;       // the sky worked out per pixel; else baked into a cube map
  bool pixelLighting = true;  // sun and highlights per pixel; else at the vertices
  float sceneScale = 1;       // of the output's size, each way, for the screen's cameras
  bool smoothUpscale = true;  // a scaled-up scene filtered; else nearest pixels
  int targetInterval = 1;     // cameras into a picture (the map) draw every N frames
  float viewDistance = 0;     // metres beyond which the screen's cameras draw nothing; 0: all
  bool operator==(const RenderSwitches&) const = default;
};
RenderSwitches SwitchesOf(RenderQuality quality);

// Auto's ladder from the full look down, one switch (or, below low, one set) a rung.
struct QualityStep {
  RenderQuality tier;
  std::string_view name;
  RenderSwitches switches;
};
const std::vector<QualityStep>& QualityLadder();

// "lowest", "low", "high" or "auto"; nullopt for anything else.
std::optional<QualityChoice> ParseQualityChoice(std::string_view text);
std::string_view QualityName(RenderQuality quality);

// Whether GL_RENDERER names a renderer that draws on the CPU (llvmpipe, softpipe, swrast; in a
// browser SwiftShader or Windows' basic render driver).
bool IsSoftwareRenderer(std::string_view glRenderer);

// Watches frame times against a budget: Missed() turns true once more than half the frames of
// the last few seconds have run over it. A few long frames (a scene load) do not count.
class FrameBudgetWatch {
 public:
  static constexpr int kWindow = 180;  // frames judged together, 3 s at 60 Hz
  // More than half of them: a rung whose median frame misses the budget is too costly, though
  // its p90 may pass a stricter bar.
  static constexpr int kMissesToDrop = kWindow / 2 + 1;
  // A frame is over at 1.1 times the budget: a vsync'd frame's jitter stays inside it, a missed
  // vsync does not.
  static constexpr double kSlack = 1.1;
  // Adds one frame's time; true when the budget has been missed for a while.
  bool Add(double frameMs, double budgetMs);
  bool Missed() const { return missed_; }

 private:
  std::array<bool, kWindow> over_{};
  int count_ = 0, next_ = 0, misses_ = 0;
  bool missed_ = false;
};

class RenderSystem : public EngineSystem {
 public:
  using ProcLoader = void* (*)(const char* name);

  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;

  // Starts drawing with the context current on this thread: `loader` finds GL entry points
  // (SDL_GL_GetProcAddress), `gles` says whether the context is OpenGL ES 3. False, with the
  // reason, when the context is unusable; the system then stays headless. `rendererName`, when
  // given, names the renderer where GL_RENDERER hides it (WebGL), for the quality choice.
  bool InitGraphics(ProcLoader loader, bool gles, std::string* error,
                    std::string_view rendererName = {});
  // Frees every GL object; call while the context is still current.
  void ShutdownGraphics();
  bool HasGraphics() const;
  std::string GraphicsDescription() const;  // version and renderer of the context

  // The tier asked for; Auto (the default) settles on one when graphics start.
  void SetQualityChoice(QualityChoice choice);
  RenderQuality Quality() const;
  // Draws at one rung of QualityLadder() for good (benchmarks of each switch's cost).
  void SetQualityStep(int rung);
  // The switches in force, and the ladder's name for them ("high, no shadows").
  const RenderSwitches& Switches() const;
  std::string_view QualityStepName() const;
  bool SoftwareRendering() const;  // the context draws on the CPU
  // Samples per pixel for the scene at the high tier on a graphics card (0 or 1: none).
  void SetSceneSamples(int samples);
  // The window's measure of each frame, against its budget (the display's refresh interval).
  // Under Auto, frames that keep missing it step one rung down the ladder, and again after a
  // fresh window of late frames, down to Lowest; never back up in the same run.
  void ReportFrameTime(double frameMs, double budgetMs);
  // Pixels of the picture the screen cameras draw into: the output, or less at the low tier.
  int SceneWidth() const;
  int SceneHeight() const;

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
    int gpuMeshes = 0;    // meshes held by the GPU after the frame
    int gpuTextures = 0;  // pictures and textures from files or patterns held by the GPU
  };
  const FrameStats& LastFrame() const;

  // Where a frame's drawing goes. With timing on, the renderer waits for the GPU after each
  // pass, so the passes run one after another and each gets its own time (the frame as a whole
  // gets slower: measure frame times without it).
  enum Pass {
    kPrepare,
    kShadows,
    kMap,
    kOpaque,
    kSky,
    kTransparent,
    kPresent,
    kInterface,
    kPasses
  };
  static std::string_view PassName(int pass);
  using PassTimes = std::array<float, kPasses>;  // milliseconds of one frame
  void SetPassTiming(bool on);
  const std::vector<PassTimes>& PassTimings() const;  // one entry per frame drawn while on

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
