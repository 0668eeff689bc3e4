// Full screen on screens of three sizes, with a window manager, without one, and with one that
// only says it makes windows full screen: after every switch and back, the window on the screen,
// the picture drawn into it and the place the mouse lands agree. Each case runs on a private X
// server of its own, driven the way a player drives it (keys and clicks through the server).
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"
#include "runtime/window/window.h"
#include "tests/runtime_window/x_screen.h"

namespace tethered {
namespace testing {
void PrintTo(const ScreenRect& r, std::ostream* os) { *os << Describe(r); }
}  // namespace testing
namespace {

using testing::Manager;
using testing::ManagerName;
using testing::Rgb;
using testing::ScreenRect;
using testing::XScreen;

constexpr const char* kTitle = "Tethered full screen test";
// Where the two buttons sit, in reference pixels: in the corners, as the coins and the menu's
// buttons do, where a picture of the wrong size is cut off or shifted first.
constexpr Vec2 kButtonSize{240, 150};
constexpr float kInset = 40;

class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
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

// Each case opens and closes the video driver on its own server; Mesa's software driver is kept
// loaded across that, so that the leak checker can still name what the driver keeps for life.
void KeepGraphicsDriverLoaded() {
  for (const char* lib : {"libGL.so.1", "libGLX_mesa.so.0"}) dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  std::error_code ec;
  for (const auto& arch : std::filesystem::directory_iterator("/usr/lib", ec)) {
    const auto swrast = arch.path() / "dri" / "swrast_dri.so";
    if (std::filesystem::exists(swrast, ec)) dlopen(swrast.c_str(), RTLD_NOW | RTLD_NODELETE);
  }
}

struct Case {
  int width, height;
  Manager manager;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " screen, " << ManagerName(c.manager);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  const char* m = c.manager == Manager::Absent    ? "NoManager"
                  : c.manager == Manager::Openbox ? "Openbox"
                                                  : "Pretender";
  return std::to_string(c.width) + "x" + std::to_string(c.height) + m;
}

bool Near(const Rgb& got, const Rgb& want) {
  return std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 &&
         std::abs(got.b - want.b) < 40;
}
std::string Show(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class FullScreen : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    KeepGraphicsDriverLoaded();
    // SDL opens the X display once per process: a video driver already up is on another screen.
    if (SDL_WasInit(SDL_INIT_VIDEO))
      GTEST_SKIP() << "SDL video is already open in this process, on another display";
    const Case& c = GetParam();
    screen_.emplace(c.width, c.height, c.manager);
    if (!screen_->Ok()) GTEST_SKIP() << screen_->Why();
    env_.Set("DISPLAY", screen_->DisplayName());
    env_.Set("SDL_VIDEODRIVER", "x11");
    engine_.emplace();
    engine_->Get<Log>().SetEcho(false);
  }
  void TearDown() override {
    loop_.reset();
    engine_.reset();
  }

  // A camera's plain background with a button in the top-right and one in the bottom-left corner.
  void OpenWindow() {
    WindowOptions o;
    o.title = kTitle;
    o.vsync = false;
    o.msaa = 0;
    o.fixedStep = 1.0 / 60.0;
    o.onStart = [this](Engine& e) {
      GameObject& cam = e.CreateObject("Camera");
      Camera& c = cam.AddComponent<Camera>();
      c.clearFlags = CameraClear::SolidColor;
      c.backgroundColor = {0, 0, 1, 1};
      GameObject& canvas = e.CreateObject("Canvas");
      canvas.AddComponent<Canvas>();
      auto button = [&](const char* name, Vec2 corner, Color color, int& clicks) {
        GameObject& b = e.CreateObject(name, &canvas);
        UIRect& r = b.AddComponent<UIRect>();
        r.size = kButtonSize;
        r.anchor = r.pivot = corner;
        b.transform().SetLocalPosition(
            {corner.x > 0.5f ? -kInset : kInset, corner.y > 0.5f ? -kInset : kInset, 0});
        b.AddComponent<Image>().color = color;
        b.AddComponent<Button>().AddListener([&clicks] { ++clicks; });
      };
      button("TopRight", {1, 1}, {0, 1, 0, 1}, topRightClicks_);
      button("BottomLeft", {0, 0}, {1, 0, 0, 1}, bottomLeftClicks_);
    };
    loop_.emplace(*engine_, o);
    ASSERT_EQ(loop_->Open(), 0);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(loop_->Frame());
  }

  // Frames until the window on the screen has `want` (its size only when `place` is false) and
  // the game's screen is that size too, held for a few frames; the window as it then is.
  ScreenRect Settle(const ScreenRect& want, bool place) {
    using Clock = std::chrono::steady_clock;
    // A window manager is another program: it gets a few seconds of real time to answer.
    const auto deadline = Clock::now() + std::chrono::seconds(8);
    ScreenRect now{};
    int held = 0;
    while (held < 5 && Clock::now() < deadline) {
      if (!loop_->Frame()) break;
      now = screen_->FindWindow(kTitle).value_or(ScreenRect{});
      const bool there = place ? now == want : (now.w == want.w && now.h == want.h);
      const Vec2 game = engine_->Get<UISystem>().ScreenSize();
      held = there && game.x == now.w && game.y == now.h ? held + 1 : 0;
    }
    return now;
  }

  // The picture fills the window and a click on each button's place on the screen presses it.
  void ExpectPictureAndMouseAgree(const ScreenRect& win) {
    const Vec2 game = engine_->Get<UISystem>().ScreenSize();
    EXPECT_EQ(game.x, win.w);
    EXPECT_EQ(game.y, win.h);
    // The buttons' middles on the screen, worked out from the window alone.
    const float scale = std::min(win.w / kReferenceResolution.x, win.h / kReferenceResolution.y);
    const float inX = (kInset + kButtonSize.x / 2) * scale,
                inY = (kInset + kButtonSize.y / 2) * scale;
    struct Spot {
      const char* name;
      int x, y;
      Rgb color;
      int* clicks;
    };
    const Spot spots[] = {
        {"top right",
         win.x + win.w - static_cast<int>(inX),
         win.y + static_cast<int>(inY),
         {0, 255, 0},
         &topRightClicks_},
        {"bottom left",
         win.x + static_cast<int>(inX),
         win.y + win.h - static_cast<int>(inY),
         {255, 0, 0},
         &bottomLeftClicks_},
    };
    const Rgb middle = screen_->Pixel(win.x + win.w / 2, win.y + win.h / 2);
    EXPECT_TRUE(Near(middle, {0, 0, 255})) << "the window's middle shows " << Show(middle);
    for (const Spot& s : spots) {
      SCOPED_TRACE(s.name);
      const Case& c = GetParam();
      ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x < c.width && s.y < c.height)
          << "the button's middle is off the screen at " << s.x << "," << s.y;
      const Rgb seen = screen_->Pixel(s.x, s.y);
      EXPECT_TRUE(Near(seen, s.color))
          << "the screen shows " << Show(seen) << " at " << s.x << "," << s.y;
      const int before = *s.clicks;
      screen_->Click(s.x, s.y);
      for (int i = 0; i < 30 && *s.clicks == before; ++i) Frames(1);
      EXPECT_EQ(*s.clicks, before + 1) << "a click at " << s.x << "," << s.y;
    }
  }

  std::optional<XScreen> screen_;
  ScopedEnv env_;
  std::optional<RuntimeEngine> engine_;
  std::optional<WindowLoop> loop_;
  int topRightClicks_ = 0, bottomLeftClicks_ = 0;
};

TEST_P(FullScreen, WindowPictureAndMouseAgreeAfterEverySwitchAndBack) {
  const Case& c = GetParam();
  OpenWindow();
  const ScreenRect whole{0, 0, c.width, c.height};
  // The window asks for 1280x720 and gets at most the screen.
  const ScreenRect windowed =
      Settle({0, 0, std::min(1280, c.width), std::min(720, c.height)}, false);
  {
    SCOPED_TRACE("windowed at the start: " + Describe(windowed));
    ASSERT_EQ(windowed.w, std::min(1280, c.width));
    ASSERT_EQ(windowed.h, std::min(720, c.height));
    ExpectPictureAndMouseAgree(windowed);
  }
  struct Switch {
    const char* key;
    const char* modifier;
    bool full;
  };
  const Switch switches[] = {
      {"F11", nullptr, true},
      {"F11", nullptr, false},
      {"Return", "Alt_L", true},
      {"Return", "Alt_L", false},
  };
  for (const Switch& s : switches) {
    const std::string what = std::string(s.modifier ? "Alt+Enter" : s.key) + " to " +
                             (s.full ? "full screen" : "the window");
    screen_->Key(kTitle, s.key, s.modifier);
    const ScreenRect want = s.full ? whole : windowed;
    const ScreenRect got = Settle(want, true);
    SCOPED_TRACE(what + ": " + Describe(got));
    // Whatever the window became, the game draws and takes clicks for that; and it became this.
    ExpectPictureAndMouseAgree(got);
    ASSERT_EQ(got, want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FullScreen,
    ::testing::Values(Case{1280, 720, Manager::Absent}, Case{1920, 1080, Manager::Absent},
                      Case{800, 600, Manager::Absent}, Case{1280, 720, Manager::Openbox},
                      Case{1920, 1080, Manager::Openbox}, Case{800, 600, Manager::Openbox},
                      Case{1920, 1080, Manager::Pretender}),
    CaseName);

}  // namespace
}  // namespace tethered
