/*
 * Turns a quality choice or measured frame times into drawing switches, and passes sizes,
 * registrations, timing and pixel reads on to the Impl that draws. The routes to a quality meet in
 * SettleQuality, which picks one rung of the ladder and copies its switches into sw, where the
 * scene pass reads them. Until InitGraphics has loaded the GL functions, Render, Finish and
 * ReadPixels return without touching GL. Cameras, lights and mesh renderers are added to lists
 * here, and each frame then walks those lists.
 */
#include "runtime/render/render_system.h"

#include <chrono>

#include "runtime/render/render_impl.h"

namespace tethered {

// ---------------------------------------------------------------- quality

std::optional<QualityChoice> ParseQualityChoice(std::string_view text) {
  // Only these exact lower-case words count; anything else, the empty text included, gives
  // nullopt, so the caller can tell a typo from a choice.
  if (text == "auto") return QualityChoice::Auto;
  if (text == "lowest") return QualityChoice::Lowest;
  if (text == "low") return QualityChoice::Low;
  if (text == "high") return QualityChoice::High;
  return std::nullopt;
}

std::string_view QualityName(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::Lowest:
      return "lowest";
    case RenderQuality::Low:
      return "low";
    case RenderQuality::High:
      break;
  }
  return "high";
}

// High is simply the defaults of RenderSwitches. Lowest starts from Low, so a change to Low
// carries over unless it is set again below.
RenderSwitches SwitchesOf(RenderQuality quality) {
  RenderSwitches s;
  if (quality == RenderQuality::High) return s;
  s.multisample = s.shadows = s.pixelSky = s.pixelLighting = false;
  s.sceneScale = 0.5f;
  if (quality == RenderQuality::Low) return s;
  // Measured on two cores: below half size the scene's pixels cost less than the filtered
  // scaling did, and the far scenery is mostly fog by 150 m.
  s.sceneScale = 0.4f;
  s.smoothUpscale = false;
  // Render() then redraws an existing camera target only on every second frame.
  s.targetInterval = 2;
  s.viewDistance = 150;
  return s;
}

// Runs from the richest look to the cheapest, and s carries each saving on to the next rung.
// ReportFrameTime steps down by index, so a new rung must stand where its cost belongs. The list
// is built once, on first use.
const std::vector<QualityStep>& QualityLadder() {
  static const std::vector<QualityStep> ladder = [] {
    std::vector<QualityStep> l;
    RenderSwitches s = SwitchesOf(RenderQuality::High);
    l.push_back({RenderQuality::High, "high", s});
    s.multisample = false;
    l.push_back({RenderQuality::High, "high, no multisampling", s});
    s.shadows = false;
    l.push_back({RenderQuality::High, "high, no shadows", s});
    s.pixelSky = false;
    l.push_back({RenderQuality::High, "high, baked sky", s});
    s.pixelLighting = false;
    l.push_back({RenderQuality::High, "high, lit at the vertices", s});
    l.push_back({RenderQuality::Low, "low", SwitchesOf(RenderQuality::Low)});
    l.push_back({RenderQuality::Lowest, "lowest", SwitchesOf(RenderQuality::Lowest)});
    return l;
  }();
  return ladder;
}

bool IsSoftwareRenderer(std::string_view r) {
  for (std::string_view name :
       {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Basic Render Driver"})
    if (r.find(name) != r.npos) return true;
  return false;
}

// Keeps a sliding window of the last kWindow frames in a ring, with misses_ as the running count
// of those over budget, so a frame costs the same however long the window is.
bool FrameBudgetWatch::Add(double frameMs, double budgetMs) {
  const bool over = frameMs > budgetMs * kSlack;
  // Once the ring is full, next_ points at the oldest frame. Its miss is taken off before it is
  // overwritten: if the oldest was over and the new one is not, misses_ falls by one.
  if (count_ == kWindow)
    misses_ -= over_[next_];
  else
    ++count_;
  over_[next_] = over;
  misses_ += over;
  next_ = (next_ + 1) % kWindow;
  // Judged on a full window only, so a few slow frames at the start decide nothing. The answer
  // then stays true until the watch is replaced by a new one.
  if (count_ == kWindow && misses_ >= kMissesToDrop) missed_ = true;
  return missed_;
}

namespace {
// Compares switches instead of tiers, because five rungs share the tier High. High gives 0, Low
// gives 5 and Lowest gives 6.
int RungOf(RenderQuality tier) {
  const auto& ladder = QualityLadder();
  for (size_t i = 0; i < ladder.size(); ++i)
    if (ladder[i].switches == SwitchesOf(tier)) return static_cast<int>(i);
  return 0;
}
}  // namespace

// A fixed rung goes before the choice and is cut to the last rung of the ladder. Has to be called
// after any change to fixedRung, choice, software or autoRung, as sw is a copy.
void RenderSystem::Impl::SettleQuality() {
  const int rungs = static_cast<int>(QualityLadder().size());
  if (fixedRung >= 0)
    rung = std::min(fixedRung, rungs - 1);
  else
    switch (choice) {
      case QualityChoice::Lowest:
        rung = RungOf(RenderQuality::Lowest);
        break;
      case QualityChoice::Low:
        rung = RungOf(RenderQuality::Low);
        break;
      case QualityChoice::High:
        rung = RungOf(RenderQuality::High);
        break;
      case QualityChoice::Auto:
        // A software renderer starts at Low, and autoRung can only push it further down: with
        // autoRung 3 it stays on rung 5, with 6 it goes to 6.
        rung = std::max(software ? RungOf(RenderQuality::Low) : 0, autoRung);
        break;
    }
  const QualityStep& step = QualityLadder()[rung];
  quality = step.tier;
  sw = step.switches;
}

// ---------------------------------------------------------------- the system

RenderSystem::RenderSystem(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  const Vec2 s = engine.Get<UISystem>().ScreenSize();
  if (s.x > 0 && s.y > 0) SetOutputSize(static_cast<int>(s.x), static_cast<int>(s.y));
}

RenderSystem::~RenderSystem() {
  // GL objects die with their context; without one current there is nothing safe to call.
}

// Needs a current GL context, since it asks GL for its version and renderer. Calling it again
// after success does nothing and returns true.
bool RenderSystem::InitGraphics(ProcLoader loader, bool gles, std::string* error,
                                std::string_view rendererName) {
  if (impl_->graphics) return true;
  const char* missing = nullptr;
  if (!loader || !gl::Load(loader, &missing)) {
    if (error) *error = std::string("OpenGL function missing: ") + (missing ? missing : "loader");
    return false;
  }
  impl_->gles = gles;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // A name given by the caller goes before what GL reports, and it also decides whether the
  // renderer counts as software.
  const std::string renderer = !rendererName.empty() ? std::string(rendererName)
                               : glRenderer          ? glRenderer
                                                     : "?";
  impl_->description = std::string(version ? version : "?") + " | " + renderer;
  impl_->software = IsSoftwareRenderer(renderer);
  impl_->SettleQuality();
  return impl_->Init(error);
}

// Drops a fixed rung, so the latest of the two setters wins. autoRung is kept, so going back to
// Auto resumes at the rung already reached.
void RenderSystem::SetQualityChoice(QualityChoice choice) {
  impl_->choice = choice;
  impl_->fixedRung = -1;
  impl_->SettleQuality();
}

void RenderSystem::SetQualityStep(int rung) {
  impl_->fixedRung = std::max(rung, 0);
  impl_->SettleQuality();
}

RenderQuality RenderSystem::Quality() const { return impl_->quality; }
const RenderSwitches& RenderSystem::Switches() const { return impl_->sw; }
std::string_view RenderSystem::QualityStepName() const { return QualityLadder()[impl_->rung].name; }
bool RenderSystem::SoftwareRendering() const { return impl_->software; }
void RenderSystem::SetSceneSamples(int samples) { impl_->sceneSamples = std::max(samples, 0); }
int RenderSystem::SceneWidth() const { return impl_->sceneW; }
int RenderSystem::SceneHeight() const { return impl_->sceneH; }

// Lowers the quality only under Auto, without a fixed rung and above the last rung. It never
// raises it again.
void RenderSystem::ReportFrameTime(double frameMs, double budgetMs) {
  Impl& m = *impl_;
  const int last = static_cast<int>(QualityLadder().size()) - 1;
  if (m.choice != QualityChoice::Auto || m.fixedRung >= 0 || m.rung >= last) return;
  if (!m.budget.Add(frameMs, budgetMs)) return;
  // One rung at a time, each judged on frames of its own.
  m.autoRung = m.rung + 1;
  m.budget = {};
  m.SettleQuality();
  m.engine.Get<Log>().Warning("render: frames keep missing their budget; drawing at \"" +
                              std::string(QualityLadder()[m.rung].name) +
                              "\" from now on (--quality high keeps the full look)");
}

void RenderSystem::ShutdownGraphics() {
  if (impl_->graphics) impl_->Release();
}

bool RenderSystem::HasGraphics() const { return impl_->graphics; }
std::string RenderSystem::GraphicsDescription() const { return impl_->description; }

void RenderSystem::SetOutputSize(int width, int height) {
  // At least one pixel each way, so no framebuffer is asked for with an empty size.
  impl_->outputW = std::max(width, 1);
  impl_->outputH = std::max(height, 1);
}

void RenderSystem::SetOffscreen(bool offscreen) { impl_->offscreen = offscreen; }

void RenderSystem::EndFrame(Engine&) { impl_->Render(); }

void RenderSystem::BeforeSceneUnload(Engine&) { impl_->sceneChanged = true; }

void RenderSystem::Render() { impl_->Render(); }

void RenderSystem::Finish() {
  if (impl_->graphics) glFinish();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!impl_->graphics) return false;
  width = impl_->outputW;
  height = impl_->outputH;
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->OutputFbo());
  // On desktop GL the window's frame is read from the back buffer, so the read belongs before the
  // buffers are swapped.
  if (!impl_->offscreen && !impl_->gles) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL returns the bottom row first, while the result starts at the top: with a height of 3, row 0
  // is copied from raw row 2.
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
  // Whatever alpha the drawing left behind would make parts of the saved picture see-through.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return render::WritePng(path, w, h, rgba, error);
}

const RenderSystem::FrameStats& RenderSystem::LastFrame() const { return impl_->stats; }

std::string_view RenderSystem::PassName(int pass) {
  // Must stay in the order of the pass constants, which MarkPass uses as indices into the same
  // range.
  static constexpr std::string_view kNames[kPasses] = {
      "prepare", "shadows", "map", "opaque", "sky", "transparent", "present", "interface"};
  return pass >= 0 && pass < kPasses ? kNames[pass] : "?";
}

void RenderSystem::SetPassTiming(bool on) { impl_->passTiming = on; }

const std::vector<RenderSystem::PassTimes>& RenderSystem::PassTimings() const {
  return impl_->passTimes;
}

// Charges the time since the last mark to the given pass, adding up when several cameras mark the
// same one. glFinish waits for the GPU so its work counts for the pass that issued it; that slows
// the frame, hence the early return when timing is off.
void RenderSystem::Impl::MarkPass(int pass) {
  if (!passTiming) return;
  glFinish();
  const double now =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  if (pass >= 0 && pass < kPasses) passNow[pass] += static_cast<float>(now - passMark);
  passMark = now;
}

// Answers from the same plan Render() uses, without drawing anything.
std::vector<const Camera*> RenderSystem::CamerasToDraw() {
  const std::vector<Camera*> plan = impl_->PlanCameras();
  return {plan.begin(), plan.end()};
}

void RenderSystem::Register(MeshRenderer& renderer) {
  RendererEntry e;
  // shared_from_this needs an object already owned by a shared_ptr, so a renderer cannot register
  // from its own constructor.
  e.weak = renderer.shared_from_this();
  e.raw = &renderer;
  impl_->renderers.push_back(e);
}

void RenderSystem::Register(Camera& camera) { impl_->cameras.push_back(camera.shared_from_this()); }
void RenderSystem::Register(Light& light) { impl_->lights.push_back(light.shared_from_this()); }

// A target gets its entry when a camera first draws into it; before that the name is unknown and
// the result is a default Vec2.
Vec2 RenderSystem::TargetSize(const std::string& name) const {
  auto it = impl_->targets.find(name);
  if (it == impl_->targets.end()) return {};
  return {static_cast<float>(it->second.width), static_cast<float>(it->second.height)};
}

}  // namespace tethered
