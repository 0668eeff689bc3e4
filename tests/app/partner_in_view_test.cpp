// Both vehicles stay in sight while the built-in player drives a level: the computer's box seen
// through the main camera (and the player's) seldom falls under an on-screen driving control, at
// the screen shapes of a desktop, a tablet and a long phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "app/autoplay.h"
#include "level/game_manager.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "tests/app/level_test_mode.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

const char* const kControls[] = {"SteerLeft",    "SteerRight",  "GasPedal",  "BrakePedal",
                                 "GearSelector", "Speedometer", "ChainGauge"};

// The screen rectangle (pixels from the bottom-left) that a vehicle's body covers: its box, from
// under the wheels to the roof, each corner seen through the camera. False when it is behind the
// camera or off the screen.
bool ScreenBox(const Camera& cam, GameObject& body, Vec2 screen, Rect* out) {
  auto* box = body.GetComponent<BoxCollider>();
  auto* car = body.GetComponent<VehicleController>();
  if (!box || !car) return false;
  const Vec3 half = box->size * 0.5f;
  const float bottom = car->design.wheelHeight - car->design.wheelRadius;
  const float top = box->center.y + half.y;
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int i = 0; i < 8; ++i) {
    const Vec3 local{(i & 1) ? half.x : -half.x, (i & 2) ? top : bottom,
                     (i & 4) ? half.z : -half.z};
    const Vec3 v = cam.WorldToViewportPoint(body.transform().TransformPoint(local));
    if (v.z <= 0.1f) return false;
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  x0 = std::max(x0, 0.0f);
  y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, 1.0f);
  y1 = std::min(y1, 1.0f);
  if (x1 <= x0 || y1 <= y0) return false;
  *out = {x0 * screen.x, y0 * screen.y, (x1 - x0) * screen.x, (y1 - y0) * screen.y};
  return true;
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct Tally {
  int driving = 0;  // frames with the controls up and the pair under way
  int covered = 0;  // of those, frames in which a control lies over the computer's vehicle
  int unseen = 0;   // of those, frames in which the computer's vehicle is off the screen
  int mine = 0;     // of those, frames in which a control lies over the player's own vehicle
};

// Plays `level` in test mode with the built-in player for `seconds` of game time on a screen of
// that size, counting frame by frame.
Tally Drive(int level, Vec2 screen, double seconds) {
  testing::GameHarness::ResetClassState();
  Tally t;
  {
    RuntimeEngine engine;
    engine.Get<UISystem>().SetScreenSize(screen);
    testing::PrepareLevelTestMode(engine, level);
    app::Autoplay player;
    engine.AddSystem(&player);
    engine.LoadSceneNow(scenes::kLevelScene);
    bool over = false;
    while (engine.time().time < seconds && !over) {
      engine.Step();
      for (auto& r : engine.Get<EventLog>().Records()) over = over || r.kind == "outcome";
      GameManager* gm = GameManager::_instance.get();
      GameObject* controls = gm ? gm->controls.get() : nullptr;
      GameObject* computer = gm ? gm->aiVehicle.get() : nullptr;
      const Camera* cam = Camera::Main(engine);
      if (!controls || !controls->ActiveInHierarchy() || !computer || !cam) continue;
      auto* car = computer->GetComponent<VehicleController>();
      if (!gm->startAiController || !car || car->CurrentSpeedKmh() < 5) continue;
      ++t.driving;
      Rect own;
      if (GameObject* body = gm->PlayerBody(); body && ScreenBox(*cam, *body, screen, &own))
        for (const char* name : kControls)
          if (GameObject* c = controls->FindChild(name);
              c && c->ActiveInHierarchy() && Overlap(own, engine.Get<UISystem>().ScreenRect(*c))) {
            ++t.mine;
            break;
          }
      Rect seen;
      if (!ScreenBox(*cam, *computer, screen, &seen)) {
        ++t.unseen;
        continue;
      }
      for (const char* name : kControls) {
        GameObject* c = controls->FindChild(name);
        if (c && c->ActiveInHierarchy() && Overlap(seen, engine.Get<UISystem>().ScreenRect(*c))) {
          ++t.covered;
          break;
        }
      }
    }
    engine.RemoveSystem(&player);
  }
  testing::GameHarness::ResetClassState();
  return t;
}

TEST(PartnerInView, TheControlsSeldomCoverEitherVehicle) {
  struct Case {
    const char* what;
    int level;
    Vec2 screen;
  };
  const Case cases[] = {
      {"sunny, 16:9", 1, {1920, 1080}},
      {"mountain, 4:3 tablet", 6, {1440, 1080}},
      {"desert, 19.5:9 phone", 22, {2340, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tally t = Drive(c.level, c.screen, 150);
    std::printf(
        "[ partner  ] level %d %s: %d of %d driving frames covered, %d unseen, player's covered "
        "%d\n",
        c.level, c.what, t.covered, t.driving, t.unseen, t.mine);
    // Far more than a few hundred frames: the pair really drove.
    ASSERT_GT(t.driving, 2000);
    EXPECT_LT(static_cast<double>(t.covered) / t.driving, 0.03);
    EXPECT_LT(static_cast<double>(t.unseen) / t.driving, 0.01);
    EXPECT_LT(static_cast<double>(t.mine) / t.driving, 0.03);
  }
}

}  // namespace
}  // namespace tethered
