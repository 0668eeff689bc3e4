#include "runtime/window/window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ui.h"
#include "runtime/render/render_system.h"
#include "runtime/window/event_pump.h"
#include "runtime/window/frame_stats.h"
#include "runtime/window/input_map.h"
#include "runtime/window/x11_window.h"

namespace tethered {

std::string FormatPassTimes(const std::vector<RenderSystem::PassTimes>& passes,
                            const std::vector<double>& stepMs, const std::vector<double>& swapMs) {
  const size_t n = std::min({passes.size(), stepMs.size(), swapMs.size()});
  if (n == 0) return "per pass: no frame drawn";
  auto summary = [&](const char* name, auto value) {
    std::vector<double> v(n);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += v[i] = value(i);
    const FrameTimeStats s = SummariseFrameTimes(v);
    char line[160];
    std::snprintf(line, sizeof line, "  %-12s mean %6.2f  p90 %6.2f  p99 %6.2f\n", name,
                  sum / static_cast<double>(n), s.p90, s.p99);
    return std::string(line);
  };
  auto drawn = [&](size_t i) {
    double d = 0;
    for (float p : passes[i]) d += p;
    return d;
  };
  char head[160];
  std::snprintf(head, sizeof head, "per pass over %zu frames, the GPU finished after each (ms):\n",
                n);
  std::string out = head;
  out += summary("logic", [&](size_t i) { return std::max(stepMs[i] - drawn(i), 0.0); });
  for (int p = 0; p < RenderSystem::kPasses; ++p)
    out += summary(std::string(RenderSystem::PassName(p)).c_str(),
                   [&](size_t i) { return static_cast<double>(passes[i][p]); });
  out += summary("swap", [&](size_t i) { return swapMs[i]; });
  out += summary("all", [&](size_t i) { return stepMs[i] + swapMs[i]; });
  out.pop_back();
  return out;
}

bool ParseScreenshotArg(std::string_view arg, Screenshot& out, std::string* error) {
  const size_t at = arg.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= arg.size()) {
    if (error) *error = "--screenshot wants FILE@SECONDS, got \"" + std::string(arg) + "\"";
    return false;
  }
  const std::string num(arg.substr(at + 1));
  char* end = nullptr;
  const double t = std::strtod(num.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(t) || t < 0) {
    if (error) *error = "--screenshot time must be seconds of zero or more, got \"" + num + "\"";
    return false;
  }
  out.path = std::string(arg.substr(0, at));
  out.time = t;
  return true;
}

bool HasDisplay() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#else
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* s = std::getenv(v); s && *s) return true;
  return false;
#endif
}

void NoWindow(const std::string& why) {
  std::fprintf(
      stderr,
      "tethered: cannot open the game window (%s); run with --headless to play without one\n",
      why.c_str());
}

namespace {

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool gles = false;
};

// Core 3.3, then GLES 3.0 (what a phone build uses). The window is never multisampled: the
// renderer multisamples the scene itself where that is cheap, so no context is made only to be
// thrown away once it turns out to be drawn by the CPU.
bool OpenWindow(const WindowOptions& o, Window& w, std::string& error) {
  struct Attempt {
    bool gles;
  };
  const Attempt attempts[] = {{false}, {true}};
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  for (const Attempt& a : attempts) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        a.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    int width = std::max(o.width, 64), height = std::max(o.height, 64);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      FitWindowSize(width, height, usable.w, usable.h);
    w.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, flags);
    if (!w.window) {
      error = SDL_GetError();
      continue;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (w.context) {
      w.gles = a.gles;
      return true;
    }
    error = SDL_GetError();
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
  }
  return false;
}

}  // namespace

void FitWindowSize(int& width, int& height, int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0 || width <= 0 || height <= 0) return;
  // The interface fits any shape, so a small display gets all of its usable area.
  width = std::max(64, std::min(width, usableWidth));
  height = std::max(64, std::min(height, usableHeight));
}

struct WindowLoop::State {
  State(Engine& e, WindowOptions opt) : engine(e), o(std::move(opt)), input(engine, o) {}
  Engine& engine;
  WindowOptions o;
  InputMap input;
  FrameClock clock;
  Window w;
  RenderSystem* render = nullptr;
  bool open = false;
  bool padsUp = false;  // no game controller support is a game without pads, not no game
  int drawW = 0, drawH = 0, winW = 0, winH = 0;
  int sdlDrawW = 0, sdlDrawH = 0;  // the drawable as SDL last told it
  bool paused = false, minimised = false, focused = true, away = false;
  std::vector<Screenshot> pending;
  std::vector<RenderSystem::PassTimes> passes;  // with pass timing, one per frame drawn
  std::vector<double> stepMs, swapMs;
  double draws = 0, triangles = 0;  // summed over the timed frames
  double last = 0;
  bool first = true;

  // Full screen is the window manager's where there is one that offers it (SDL asks it);
  // without one the window itself covers its display, without a border.
  enum class Full { Off, Managed, Borderless };
  Full full = Full::Off;
  SDL_Rect windowed{};      // the window's place before it went full screen without a manager
  double settleUntil = -1;  // until then the real window is read every frame
  bool checkManaged = false;

  static constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  // How long a window manager gets to carry out a switch before we take its answer.
  static constexpr double kSettleSeconds = 1.0;

  void UpdateSize() {
    SDL_GL_GetDrawableSize(w.window, &sdlDrawW, &sdlDrawH);
    int dw = sdlDrawW, dh = sdlDrawH, ww = 0, wh = 0;
    SDL_GetWindowSize(w.window, &ww, &wh);
    if (XWindowGeometry g; QueryXGeometry(w.window, g) && (g.width != ww || g.height != wh)) {
      // SDL's size is one the window was asked to take, not the one it has: draw and map the
      // mouse for the window on the screen. An X drawable is the window, pixel for pixel.
      dw = ww = g.width;
      dh = wh = g.height;
    }
    dw = std::max(dw, 1), dh = std::max(dh, 1);
    ww = std::max(ww, 1), wh = std::max(wh, 1);
    const bool changed = dw != drawW || dh != drawH;
    drawW = dw, drawH = dh, winW = ww, winH = wh;
    input.SetGeometry(drawW, drawH, winW, winH);
    if (!changed) return;
    render->SetOutputSize(drawW, drawH);
    engine.Get<UISystem>().SetScreenSize({static_cast<float>(drawW), static_cast<float>(drawH)});
  }
  // Paused while the window is out of sight or out of focus, or the page was left.
  void SettlePause() {
    const bool p = minimised || !focused || away;
    if (p == paused) return;
    paused = p;
    if (p && o.onPause) o.onPause();
    if (!p && o.onResume) o.onResume();
  }
  // The frame's events; false once the window was closed.
  bool HandleEvents() {
    const WindowNews news = PumpEvents(input, [this] { UpdateSize(); });
    if (news.quit) return false;
    input.Pads().EndOfEvents();
    input.Tilt().EndOfEvents();
    for (int i = 0; i < news.fullScreenToggles; ++i) ToggleFullScreen();
    if (news.focused) focused = *news.focused;
    if (news.minimised) minimised = *news.minimised;
    SettlePause();
    return true;
  }

  // The window's place and size as they are on the screen.
  SDL_Rect Placement() const {
    SDL_Rect r{};
    if (XWindowGeometry g; QueryXGeometry(w.window, g)) return {g.x, g.y, g.width, g.height};
    SDL_GetWindowPosition(w.window, &r.x, &r.y);
    SDL_GetWindowSize(w.window, &r.w, &r.h);
    return r;
  }
  bool DisplayBounds(SDL_Rect& bounds) const {
    const int display = SDL_GetWindowDisplayIndex(w.window);
    return display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0;
  }
  // SDL's flag, not ours, for the manager's full screen: the system (a browser's Escape, a window
  // manager's own key) can end it without us.
  bool FullScreen() const {
    return full == Full::Borderless || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN);
  }
  void ToggleFullScreen() {
    if (FullScreen())
      LeaveFullScreen();
    else
      EnterFullScreen();
    Switched();
  }
  void Switched() {
    UpdateSize();
    settleUntil = WallSeconds() + kSettleSeconds;
  }
  void EnterFullScreen() {
    windowed = Placement();
    // Off X (Wayland, a browser) the system always carries it out.
    if (!OnX11(w.window) || XManagerOffersFullScreen(w.window)) {
      if (SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        full = Full::Managed;
        checkManaged = OnX11(w.window);
        return;
      }
      engine.Get<Log>().Warning(std::string("window: full screen refused: ") + SDL_GetError());
      if (!OnX11(w.window)) return;
    }
    CoverDisplay();
  }
  // No window manager to ask: the window is moved and sized to its display, which the X server
  // does at once when nobody manages windows.
  void CoverDisplay() {
    SDL_Rect bounds;
    if (!DisplayBounds(bounds)) {
      engine.Get<Log>().Warning(std::string("window: the display's size is unknown (") +
                                SDL_GetError() + "); staying in a window");
      return;
    }
    SDL_SetWindowBordered(w.window, SDL_FALSE);
    SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
    SDL_SetWindowSize(w.window, bounds.w, bounds.h);
    SDL_RaiseWindow(w.window);
    full = Full::Borderless;
  }
  void LeaveFullScreen() {
    if (full == Full::Borderless) {
      SDL_SetWindowBordered(w.window, SDL_TRUE);
      SDL_SetWindowSize(w.window, windowed.w, windowed.h);
      SDL_SetWindowPosition(w.window, windowed.x, windowed.y);
    } else {
      SDL_SetWindowFullscreen(w.window, 0);
    }
    full = Full::Off;
    checkManaged = false;
  }
  // Once a window manager had its time: a full screen it did not carry out becomes a window
  // that covers the display itself.
  void CheckManagedFullScreen() {
    checkManaged = false;
    SDL_Rect bounds;
    if (full != Full::Managed || !FullScreen() || !DisplayBounds(bounds)) return;
    const SDL_Rect now = Placement();
    if (now.w == bounds.w && now.h == bounds.h) return;
    engine.Get<Log>().Warning("window: the window manager did not make the window full screen (" +
                              std::to_string(now.w) + "x" + std::to_string(now.h) +
                              "); it covers the display without a border instead");
    SDL_SetWindowFullscreen(w.window, 0);
    CoverDisplay();
    Switched();
  }
};

WindowLoop::WindowLoop(Engine& engine, WindowOptions options)
    : s_(std::make_unique<State>(engine, std::move(options))) {}

WindowLoop::~WindowLoop() { Close(); }

int WindowLoop::Open() {
  State& s = *s_;
  const WindowOptions& o = s.o;
  if (!HasDisplay()) {
    NoWindow(kNoDisplay);
    return 1;
  }
  // Mouse and touch stay separate streams: the mouse is our one finger, touches are real.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // Subsystems are counted, so a host that already uses SDL keeps it after we close.
  if (SDL_InitSubSystem(State::kSubsystems) != 0) {
    NoWindow(SDL_GetError());
    return 1;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
      (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    // SDL falls back to drawing nowhere when no display answers; that is no window.
    SDL_QuitSubSystem(State::kSubsystems);
    NoWindow("no display answered");
    return 1;
  }
  std::string error;
  if (!OpenWindow(o, s.w, error)) {
    SDL_QuitSubSystem(State::kSubsystems);
    NoWindow(error);
    return 1;
  }
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);

  s.render = &s.engine.Get<RenderSystem>();
  RenderSystem& render = *s.render;
  render.SetQualityChoice(o.quality);
  render.SetPassTiming(o.stats && o.passTimes);
  render.SetSceneSamples(o.msaa);
  if (!render.InitGraphics(reinterpret_cast<RenderSystem::ProcLoader>(SDL_GL_GetProcAddress),
                           s.w.gles, &error, o.rendererName ? o.rendererName() : "")) {
    SDL_GL_DeleteContext(s.w.context);
    SDL_DestroyWindow(s.w.window);
    SDL_QuitSubSystem(State::kSubsystems);
    NoWindow("OpenGL 3.3 is not usable: " + error);
    return 1;
  }
  s.open = true;
  s.padsUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!s.padsUp)
    s.engine.Get<Log>().Warning(std::string("window: no game controllers: ") + SDL_GetError());
  s.input.Tilt().Open(s.w.window);
  s.engine.Get<Log>().Info("window: " + render.GraphicsDescription() + "; quality " +
                           std::string(render.QualityStepName()));
  // The budget of a frame is the display's refresh interval (60 Hz when it does not say).
  if (SDL_DisplayMode mode; SDL_GetWindowDisplayMode(s.w.window, &mode) == 0 &&
                            mode.refresh_rate >= 24 && mode.refresh_rate <= 500)
    s.clock.SetBudgetMs(1000.0 / mode.refresh_rate);
  s.UpdateSize();
  if (o.fullscreen) s.ToggleFullScreen();
  ShareMeans share = o.share;
  if (!share)
    share = [](const std::string& text) {
      return SDL_SetClipboardText(text.c_str()) == 0 ? ShareOutcome::Copied : ShareOutcome::Failed;
    };
  UseShareMeans(s.engine, std::move(share));

  if (o.onStart) o.onStart(s.engine);
  s.pending = o.screenshots;
  s.last = WallSeconds();
  return 0;
}

bool WindowLoop::Frame() {
  State& s = *s_;
  if (!s.open) return false;
  const WindowOptions& o = s.o;
  RenderSystem& render = *s.render;
  Engine& engine = s.engine;
  s.clock.Begin();
  if (!s.HandleEvents()) return false;
  if (o.shouldStop && o.shouldStop()) return false;
  if (s.minimised) {
    // Nothing to show; the time away is not a frame.
    s.last = WallSeconds();
    return true;
  }

  // A switch to or from full screen may settle without a size event, or after it, or (with no
  // window manager) never: until it has settled the window is read again every frame, so the
  // picture always matches the window.
  const double now = WallSeconds();
  {
    int nowW = 0, nowH = 0;
    SDL_GL_GetDrawableSize(s.w.window, &nowW, &nowH);
    const bool settling = now < s.settleUntil;
    if (nowW != s.sdlDrawW || nowH != s.sdlDrawH || settling) s.UpdateSize();
    if (!settling && s.checkManaged) s.CheckManagedFullScreen();
  }
  double dt =
      o.fixedStep > 0 ? o.fixedStep : std::clamp(now - s.last, 0.0, std::max(o.maxFrameTime, 1e-3));
  if (s.first && o.fixedStep <= 0) dt = 1.0 / 60.0;
  s.first = false;
  s.last = now;
  const size_t passesBefore = render.PassTimings().size();
  const double stepStart = WallSeconds();
  engine.Step(dt);
  const double stepEnd = WallSeconds();

  const double t = engine.time().unscaledTime + 1e-9;
  for (auto it = s.pending.begin(); it != s.pending.end();) {
    if (t < it->time) {
      ++it;
      continue;
    }
    std::string err;
    if (render.SaveScreenshot(it->path, &err))
      engine.Get<Log>().Info("screenshot " + it->path);
    else
      std::fprintf(stderr, "tethered: screenshot %s: %s\n", it->path.c_str(), err.c_str());
    it = s.pending.erase(it);
  }
  const double swapStart = WallSeconds();
  SDL_GL_SwapWindow(s.w.window);
  if (o.passTimes) render.Finish();
  if (o.passTimes && render.PassTimings().size() == passesBefore + 1) {
    s.passes.push_back(render.PassTimings().back());
    s.stepMs.push_back((stepEnd - stepStart) * 1000.0);
    s.swapMs.push_back((WallSeconds() - swapStart) * 1000.0);
    s.draws += render.LastFrame().drawCalls;
    s.triangles += render.LastFrame().triangles;
  }
  s.clock.End(render, s.paused);
  return !(o.seconds && engine.time().unscaledTime + 1e-9 >= *o.seconds);
}

bool WindowLoop::Idle() const { return s_->open && s_->minimised; }

void WindowLoop::SetAway(bool away) {
  s_->away = away;
  if (s_->open) s_->SettlePause();
}

void WindowLoop::Close() {
  State& s = *s_;
  if (!s.open) return;
  s.open = false;
  Engine& engine = s.engine;
  for (const auto& shot : s.pending)
    std::fprintf(stderr,
                 "tethered: screenshot %s not taken: the run ended at %.2f s, before %.2f s\n",
                 shot.path.c_str(), engine.time().unscaledTime, shot.time);

  UseShareMeans(engine, {});
  s.input.Pads().CloseAll();
  s.input.Tilt().Close();
  if (s.padsUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s.render->ShutdownGraphics();
  SDL_GL_DeleteContext(s.w.context);
  SDL_DestroyWindow(s.w.window);
  SDL_QuitSubSystem(State::kSubsystems);
  if (s.o.stats)
    std::printf("%s\nquality tier at exit: %s\n", FormatFrameStats(s.clock.Summary()).c_str(),
                std::string(s.render->QualityStepName()).c_str());
  if (s.o.stats && s.o.passTimes) {
    std::printf("%s\n", FormatPassTimes(s.passes, s.stepMs, s.swapMs).c_str());
    const double n = static_cast<double>(std::max<size_t>(s.stepMs.size(), 1));
    std::printf("per frame: %.0f draw calls, %.0f triangles (means)\n", s.draws / n,
                s.triangles / n);
  }
}

int RunWindowed(Engine& engine, const WindowOptions& options) {
  WindowLoop loop(engine, options);
  if (const int status = loop.Open(); status != 0) return status;
  while (loop.Frame())
    // Out of sight there is nothing to draw: wait for the window instead of spinning.
    if (loop.Idle()) SDL_WaitEventTimeout(nullptr, 100);
  loop.Close();
  return 0;
}

OffscreenGraphics::OffscreenGraphics(Engine& engine, int width, int height) {
  if (!HasDisplay()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("no video: ") + SDL_GetError();
    return;
  }
  WindowOptions o;
  o.width = 64;
  o.height = 64;
  o.hidden = true;
  o.msaa = 0;
  Window w;
  if (!OpenWindow(o, w, error_)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  window_ = w.window;
  context_ = w.context;
  render_ = &engine.Get<RenderSystem>();
  if (!render_->InitGraphics(reinterpret_cast<RenderSystem::ProcLoader>(SDL_GL_GetProcAddress),
                             w.gles, &error_))
    return;
  render_->SetOffscreen(true);
  render_->SetOutputSize(width, height);
  engine.Get<UISystem>().SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
  ok_ = true;
}

OffscreenGraphics::~OffscreenGraphics() {
  if (render_) render_->ShutdownGraphics();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) {
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

}  // namespace tethered
