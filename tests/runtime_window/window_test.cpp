// The window loop's helpers, its answer when there is no display, and one real windowed run.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/render_settings.h"
#include "platform/ui.h"
#include "runtime/render/image.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/window.h"
#include "tests/fixture/gl_context.h"

namespace tethered {
namespace {

TEST(Screenshot, ParsesFileAtTime) {
  struct Case {
    const char* arg;
    bool ok;
    const char* path;
    double t;
  };
  const Case cases[] = {
      {"menu.png@3", true, "menu.png", 3}, {"out/a@b.png@2.5", true, "out/a@b.png", 2.5},
      {"menu.png", false, "", 0},          {"@3", false, "", 0},
      {"menu.png@", false, "", 0},         {"menu.png@soon", false, "", 0},
      {"menu.png@-1", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    Screenshot s;
    std::string err;
    EXPECT_EQ(ParseScreenshotArg(c.arg, s, &err), c.ok);
    if (c.ok) {
      EXPECT_EQ(s.path, c.path);
      EXPECT_DOUBLE_EQ(s.time, c.t);
    } else {
      EXPECT_FALSE(err.empty());
    }
  }
}

TEST(FrameStats, NearestRankPercentiles) {
  std::vector<double> ms;
  for (int i = 100; i >= 1; --i) ms.push_back(i);  // order must not matter
  const FrameTimeStats s = SummariseFrameTimes(ms);
  EXPECT_EQ(s.frames, 100u);
  EXPECT_DOUBLE_EQ(s.p50, 50);
  EXPECT_DOUBLE_EQ(s.p90, 90);
  EXPECT_DOUBLE_EQ(s.p99, 99);
  EXPECT_GT(s.peakRssKb, 0);
  const FrameTimeStats one = SummariseFrameTimes({7.5});
  EXPECT_DOUBLE_EQ(one.p50, 7.5);
  EXPECT_DOUBLE_EQ(one.p99, 7.5);
  EXPECT_NE(FormatFrameStats(s).find("p99 99.00 ms"), std::string::npos);
}

// Sets or clears environment variables for one test, putting them back afterwards.
class EnvOverride {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Window, NoDisplaySaysSoInOneLineAndFails) {
  EnvOverride env;
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("SDL_VIDEODRIVER", nullptr);
  RuntimeEngine engine;
  ::testing::internal::CaptureStderr();
  const int status = RunWindowed(engine, {});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("--headless"), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(Window, SizeFitsTheDisplaysUsableArea) {
  struct Case {
    int w, h, usableW, usableH, wantW, wantH;
  };
  const Case cases[] = {
      {1280, 720, 1920, 1050, 1280, 720},  // fits: left alone
      {1280, 720, 1280, 720, 1280, 720},   // exactly the area
      {1280, 720, 800, 600, 800, 600},     // 800x600 screen: all of it
      {1280, 720, 1280, 540, 1280, 540},   // short area: as tall as it is
      {1280, 720, 0, 0, 1280, 720},        // nothing known about the display
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    int w = c.w, h = c.h;
    FitWindowSize(w, h, c.usableW, c.usableH);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
    EXPECT_LE(w, std::max(c.usableW, c.w));
  }
}

// A small hidden window at fixed 60 Hz steps that runs for `seconds` of game time.
WindowOptions HiddenWindow(int width, int height, double seconds) {
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.hidden = true;
  o.vsync = false;
  o.msaa = 0;
  o.fixedStep = 1.0 / 60.0;
  o.seconds = seconds;
  return o;
}

TEST(Window, RunsFramesAndSavesTheScreenshotOfTheWindowSize) {
  EnvOverride env;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) env.Set("SDL_VIDEODRIVER", "offscreen");
  // Keeps the video driver loaded past the window's close, as the other drawing tests do: the
  // leak checker cannot name allocations of a driver that has been unloaded.
  testing::CoreContext();
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  const auto dir =
      std::filesystem::temp_directory_path() / ("render-window-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shot = (dir / "frame.png").string();
  WindowOptions o = HiddenWindow(320, 180, 0.5);
  o.screenshots = {{shot, 0.25}};
  int frames = 0;
  bool started = false;
  o.onStart = [&](Engine& e) {
    started = true;
    e.Get<RenderSettings>().clearColor = {1, 0, 0, 1};  // no camera: the screen shows plain black
    GameObject& cam = e.CreateObject("Camera");
    Camera& c = cam.AddComponent<Camera>();
    c.clearFlags = CameraClear::SolidColor;
    c.backgroundColor = {0, 0, 1, 1};
  };
  o.shouldStop = [&] { return ++frames > 1000; };
  const int status = RunWindowed(engine, o);
  if (status != 0) GTEST_SKIP() << "no window could be opened here";
  EXPECT_TRUE(started);
  EXPECT_NEAR(engine.time().unscaledTime, 0.5, 1e-6);
  EXPECT_EQ(engine.Get<UISystem>().ScreenSize(), (Vec2{320, 180}));
  std::string err;
  const render::Image img = render::LoadImageFile(shot, &err);
  ASSERT_FALSE(img.Empty()) << err;
  EXPECT_EQ(img.width, 320);
  EXPECT_EQ(img.height, 180);
  const uint8_t* p = &img.rgba[(90 * 320 + 160) * 4];
  EXPECT_LT(p[0], 20);
  EXPECT_GT(p[2], 235);  // the camera's blue background
  std::filesystem::remove_all(dir);
}

// The loop as the browser drives it, one frame a call: frames until the run's seconds are up,
// and the page's "away" (the back gesture) pausing once and resuming once, however often said.
TEST(Window, OneFrameACallPausesWhileThePageIsLeft) {
  EnvOverride env;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) env.Set("SDL_VIDEODRIVER", "offscreen");
  testing::CoreContext();
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  WindowOptions o = HiddenWindow(160, 90, 0.25);
  int pauses = 0, resumes = 0;
  o.onPause = [&] { ++pauses; };
  o.onResume = [&] { ++resumes; };
  WindowLoop loop(engine, o);
  if (loop.Open() != 0) GTEST_SKIP() << "no window could be opened here";
  int frames = 0;
  const int before = pauses;
  while (loop.Frame()) {
    ++frames;
    if (frames == 3) {
      loop.SetAway(true);
      loop.SetAway(true);
    }
    if (frames == 6) loop.SetAway(false);
  }
  EXPECT_EQ(frames, 14) << "the 15th frame reaches 0.25 s and ends the loop";
  EXPECT_NEAR(engine.time().unscaledTime, 0.25, 1e-6);
  EXPECT_EQ(pauses - before, 1);
  EXPECT_EQ(resumes, pauses);
  loop.Close();
  EXPECT_FALSE(loop.Frame()) << "a closed loop draws nothing";
}

}  // namespace
}  // namespace tethered
