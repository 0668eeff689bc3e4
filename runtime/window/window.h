#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, the frame loop, touch, mouse,
// keyboard and game controller input, pause on focus loss, screenshots and frame-time statistics.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/gamepad.h"
#include "platform/share.h"
#include "runtime/render/render_system.h"
#include "runtime/window/frame_stats.h"

namespace tethered {

// Keys the game reacts to; arrows and WASD both give the four directions.
enum class Key { Up, Down, Left, Right, Escape, Space, Enter, Other };

struct KeyEvent {
  Key key = Key::Other;
  bool down = true;
  bool repeat = false;  // held down: the system's auto-repeat
  std::string name;     // the key's own name ("W", "Up", "Escape", "R", ...)
  std::string code;     // its place, as bindings store it (platform/keys.h)
};

// A game controller's button (the triggers past half way count as buttons), or a pad coming or
// going.
struct PadEvent {
  enum class Kind { Button, Plugged, Unplugged };
  Kind kind = Kind::Button;
  PadButton button = PadButton::A;
  bool down = true;
  std::string name;  // the pad's own name, for Plugged and Unplugged
};

// The analog controls of the pad in use, past their dead zones: the stick -1..1 (+ right, + up),
// the triggers 0..1.
struct PadAxes {
  float leftX = 0, leftY = 0;
  float leftTrigger = 0, rightTrigger = 0;
  bool operator==(const PadAxes&) const = default;
};

// A picture of the frame drawn once the game clock (unscaled seconds) reaches `time`.
struct Screenshot {
  std::string path;
  double time = 0;
};

struct WindowOptions {
  int width = 1280;
  int height = 720;
  std::string title = "Tethered";
  bool fullscreen = false;
  bool vsync = true;
  // Samples per pixel of the scene at the high quality tier on a graphics card (the window
  // itself is never multisampled, so one GL context serves every tier).
  int msaa = 4;
  QualityChoice quality = QualityChoice::Auto;
  bool hidden = false;            // no visible window (tests, captures)
  std::optional<double> seconds;  // stop once the game clock has run this long
  std::vector<Screenshot> screenshots;
  bool stats = false;  // print frame-time percentiles and peak memory at exit
  // With stats: time each render pass (the GPU finished after each) and print where frames go.
  bool passTimes = false;
  double maxFrameTime = 0.1;  // longer frames (a stall, a debugger) step only this much
  double fixedStep = 0;       // > 0: every frame steps exactly this, whatever the wall clock
  // A stand-in accelerometer held level instead of the device's own: the tilt settings offered
  // on a machine without one (pictures of the page, trying the rows).
  bool standInTilt = false;

  // After the window and the renderer are up, before the first frame (load the first scene).
  std::function<void(Engine&)> onStart;
  std::function<void(const KeyEvent&)> onKey;
  std::function<void(const PadEvent&)> onPad;
  // Once a frame while a pad is plugged in, after the frame's events.
  std::function<void(const PadAxes&)> onPadAxes;
  // Focus lost or window minimised; and back again. Each is called once per change.
  std::function<void()> onPause;
  std::function<void()> onResume;
  // Polled once a frame; true ends the loop (signals, the app's own quit).
  std::function<bool()> shouldStop;
  // How the platform shares; the clipboard when not set.
  ShareMeans share;
  // The renderer's own name where GL_RENDERER hides it (a browser's WebGL says "WebKit WebGL"),
  // asked once the context exists.
  std::function<std::string()> rendererName;
};

// Mean, p90 and p99 of each part of a frame: the game's step without drawing, each render pass,
// and the swap. `stepMs` and `swapMs` hold one entry per frame, as `passes` does.
std::string FormatPassTimes(const std::vector<RenderSystem::PassTimes>& passes,
                            const std::vector<double>& stepMs, const std::vector<double>& swapMs);

// Shrinks a window size so it fits a display's usable area (without the panels and docks): a
// display too small gets all of that area, whatever its shape; sizes that fit are left alone.
void FitWindowSize(int& width, int& height, int usableWidth, int usableHeight);

// "FILE@T" as given to --screenshot.
bool ParseScreenshotArg(std::string_view arg, Screenshot& out, std::string* error);

// Whether a window could be shown at all: an X or Wayland display, or a video driver named
// explicitly in SDL_VIDEODRIVER (offscreen rendering for tests).
bool HasDisplay();
inline constexpr const char* kNoDisplay = "no display: DISPLAY is not set";
// The one line that says no window can be opened, and that --headless works without one.
void NoWindow(const std::string& why);

// The window's frame loop, one frame a call, so that whoever owns the loop can drive it: the
// desktop's own loop (RunWindowed), the browser's animation frames, a phone's frame callback.
// Nothing in a frame blocks.
class WindowLoop {
 public:
  WindowLoop(Engine& engine, WindowOptions options);
  ~WindowLoop();  // closes the window when still open
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  // Opens the window and the renderer and calls onStart. 0; or 1 when no window could be
  // opened, after one line on stderr that names --headless.
  int Open();
  // One frame: input, an engine step, screenshots, the picture. False once the window was
  // closed, `seconds` have passed or shouldStop says so.
  bool Frame();
  // The window is out of sight: frames draw nothing until it is back.
  bool Idle() const;
  // The player left the page (a phone's back gesture): paused as on focus loss until cleared.
  void SetAway(bool away);
  // Reports screenshots not taken and --stats, and closes the window.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Opens the window and runs frames until it is closed, `seconds` have passed or shouldStop says
// so. Returns 0; or 1 when no window could be opened, after one line on stderr that names
// --headless.
int RunWindowed(Engine& engine, const WindowOptions& options);

class RenderSystem;

// A hidden GL context that lets the engine's renderer draw without showing a window: for tools,
// benchmarks and tests that read frames back. Uses the X display when there is one, else SDL's
// offscreen (EGL) driver.
class OffscreenGraphics {
 public:
  OffscreenGraphics(Engine& engine, int width, int height);
  ~OffscreenGraphics();  // the renderer goes back to headless
  OffscreenGraphics(const OffscreenGraphics&) = delete;
  OffscreenGraphics& operator=(const OffscreenGraphics&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  RenderSystem& Renderer() { return *render_; }

 private:
  RenderSystem* render_ = nullptr;
  void* window_ = nullptr;
  void* context_ = nullptr;
  bool ok_ = false;
  std::string error_;
};

}  // namespace tethered
