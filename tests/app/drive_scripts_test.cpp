// Human-like input for tests and tools: driving controls held from the command line, and the
// novice driver's limits (reaction time, key rate, seeded misjudgement of speed).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/app.h"
#include "app/autoplay.h"
#include "app/novice.h"
#include "app/options.h"
#include "level/game_manager.h"
#include "platform/drive_controls.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"
#include "tests/app/app_run.h"
#include "tests/app/level_test_mode.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

TEST(Options, HoldsAutoplayStylesAndSeeds) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const std::vector<Case> cases = {
      {{"--hold", "GasPedal@1-2.5"}, true},
      {{"--hold", "SteerRight@0-1", "--hold", "BrakePedal@3-4"}, true},
      {{"--hold", "Gas@1-2"}, false},          // not a driving control
      {{"--hold", "GasPedal@2-2"}, false},     // ends when it starts
      {{"--hold", "GasPedal@3-1"}, false},     // ends before it starts
      {{"--hold", "GasPedal@1"}, false},       // no end
      {{"--hold", "GasPedal@x-2"}, false},     // not a number
      {{"--hold", "GasPedal@1-soon"}, false},  // not a number
      {{"--hold", "@1-2"}, false},
      {{"--hold"}, false},
      {{"--autoplay", "novice", "--seed", "7"}, true},
      {{"--autoplay", "expert"}, true},
      {{"--autoplay", "--level", "2"}, true},
      {{"--autoplay", "beginner"}, false},
      {{"--autoplay", "novice", "--novice-input", "pad"}, true},
      {{"--autoplay", "novice", "--novice-input", "keys"}, true},
      {{"--autoplay", "novice", "--novice-input"}, false},  // no value
      {{"--seed", "18446744073709551615"}, true},
      {{"--seed"}, false},
      {{"--seed", "-3"}, false},
      {{"--seed", "1.5"}, false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = app::ParseOptions(c.args, &error);
    EXPECT_EQ(o.has_value(), c.ok) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(error.empty(), c.ok) << error;
  }
  std::string error;
  auto o = app::ParseOptions({"--hold", "SteerLeft@1.5-4", "--autoplay", "novice", "--seed", "9"},
                             &error);
  ASSERT_TRUE(o.has_value());
  ASSERT_EQ(o->holds.size(), 1u);
  EXPECT_EQ(o->holds[0].name, "SteerLeft");
  EXPECT_DOUBLE_EQ(o->holds[0].from, 1.5);
  EXPECT_DOUBLE_EQ(o->holds[0].to, 4);
  EXPECT_TRUE(o->autoplay && o->novice);
  EXPECT_EQ(o->seed, 9u);
  o = app::ParseOptions({"--autoplay"}, &error);
  ASSERT_TRUE(o.has_value());
  EXPECT_TRUE(o->autoplay && !o->novice);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::Run({"--hold", "GasPedal@2-1"}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("usage:"), std::string::npos);
}

// Watches a run of the real executable: how far the player's car went, when the computer driver
// was let go and whether the gas was held.
class Watch : public EngineSystem {
 public:
  void BeginFrame(Engine& e) override {
    GameManager* gm = GameManager::_instance.get();
    GameObject* body = gm ? gm->PlayerBody() : nullptr;
    if (!body) return;
    const double now = e.time().unscaledTime;
    if (!start) start = body->transform().Position();
    travelled = (body->transform().Position() - *start).Length();
    if (gm->controls && gm->controls->ActiveInHierarchy() && controlsAt < 0) controlsAt = now;
    if (gm->startAiController && aiStartedAt < 0) aiStartedAt = now;
    gasAt[static_cast<int>(std::floor(now))] = VehicleSystem::Of(e).Gas() > 0;
  }
  std::optional<Vec3> start;
  float travelled = 0;
  double controlsAt = -1, aiStartedAt = -1;
  std::map<int, bool> gasAt;  // whole seconds of game time: the gas held then
};

class HoldRun : public testing::AppRunTest {};

TEST_F(HoldRun, HeldGasDrivesOnceTheControlsShowAndLetsGoAtItsEnd) {
  Watch watch;
  app::SetEngineHook([&](Engine& e) { e.AddSystem(&watch); });
  ::testing::internal::CaptureStderr();
  int status = Run({"--headless", "--level", "1", "--data-dir", (dir / "data").string(), "--press",
                    "HideInstruction_1@2.5", "--hold", "GasPedal@4-24", "--seconds", "27"});
  std::string err = ::testing::internal::GetCapturedStderr();
  app::SetEngineHook({});
  ASSERT_EQ(status, 0);
  // The first-time help and the count-down come first: the hold waits for the pedal to show.
  EXPECT_NE(err.find("--hold GasPedal: not on show at 4 s"), std::string::npos) << err;
  ASSERT_GT(watch.controlsAt, 4);
  EXPECT_GE(watch.aiStartedAt, watch.controlsAt);
  EXPECT_LT(watch.aiStartedAt, watch.controlsAt + 0.1);
  EXPECT_GT(watch.travelled, 20);
  EXPECT_TRUE(watch.gasAt[20]);
  EXPECT_FALSE(watch.gasAt[25]);  // lifted at 24 s
  EXPECT_FALSE(watch.gasAt[3]);
}

// ---------------------------------------------------------------- the novice's own limits

app::NoviceView View(double t, int speedometer, float bearing) {
  app::NoviceView v;
  v.t = t;
  v.speedometer = speedometer;
  v.advised = 25;
  v.roadBearing = bearing;
  v.chainTaut = 0.5f;
  return v;
}

// What it saw changes at one moment; its keys follow a reaction time later, not sooner.
TEST(Novice, ActsOnWhatItSawAQuarterSecondAgo) {
  struct Case {
    const char* what;
    double at;  // when the view changes
    app::NoviceView (*before)(double), (*after)(double);
    bool app::NoviceKeys::*key;
    bool was, becomes;
  };
  const std::vector<Case> cases = {
      {"speed over the advice: off the gas", 1.0, [](double t) { return View(t, 10, 0); },
       [](double t) { return View(t, 40, 0); }, &app::NoviceKeys::gas, true, false},
      {"slow again: on the gas", 1.0, [](double t) { return View(t, 40, 0); },
       [](double t) { return View(t, 10, 0); }, &app::NoviceKeys::gas, false, true},
      {"the road swings right", 1.5, [](double t) { return View(t, 25, 0); },
       [](double t) { return View(t, 25, 0.2f); }, &app::NoviceKeys::right, false, true},
      {"the road swings left", 1.5, [](double t) { return View(t, 25, 0); },
       [](double t) { return View(t, 25, -0.2f); }, &app::NoviceKeys::left, false, true},
  };
  for (const Case& c : cases) {
    app::NoviceDriver novice(3);
    double changedAt = -1;
    bool justBefore = !c.was;  // the key as it stood in the last frame before the reaction time
    for (int frame = 0; frame < 240; ++frame) {
      const double now = frame / 60.0;
      app::NoviceKeys keys = novice.Step(now, now < c.at - 1e-9 ? c.before(now) : c.after(now));
      if (now >= 0.25 - 1e-9)
        EXPECT_NEAR(novice.ActedOnSeenAt(), now - 0.25, 1.0 / 60 + 1e-9) << c.what;
      else
        EXPECT_LT(novice.ActedOnSeenAt(), 0) << c.what << ": acted before it could have";
      if (now < c.at + app::NoviceDriver::kReaction - 1e-9) justBefore = keys.*c.key;
      if (now >= c.at && changedAt < 0 && keys.*c.key == c.becomes) changedAt = now;
    }
    EXPECT_EQ(justBefore, c.was) << c.what;
    EXPECT_NEAR(changedAt, c.at + app::NoviceDriver::kReaction, 1.0 / 60 + 1e-9) << c.what;
  }
}

TEST(Novice, MisjudgesSpeedByItsSeedWithinATenth) {
  std::vector<float> sensed;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    app::NoviceDriver novice(seed);
    EXPECT_LE(std::fabs(novice.SpeedBias()), 0.1f);
    sensed.push_back(novice.SensedSpeed(100));
    EXPECT_NEAR(sensed.back(), 100, 12) << seed;  // the bias and a little drift
    EXPECT_EQ(app::NoviceDriver(seed).SpeedBias(), novice.SpeedBias()) << seed;
  }
  std::sort(sensed.begin(), sensed.end());
  EXPECT_GT(sensed.back() - sensed.front(), 8);  // seeds spread over the range
}

// The novice's hands on a pad: a value the pad does not know is a warning and the keys, never a
// refusal to run.
TEST(Options, NoviceInputTakesPadOrKeysAndWarnsOfAnythingElse) {
  struct Case {
    std::vector<std::string> args;
    bool pad;
    size_t warnings;
  };
  const Case cases[] = {
      {{"--autoplay", "novice"}, false, 0},
      {{"--autoplay", "novice", "--novice-input", "pad"}, true, 0},
      {{"--novice-input", "keys", "--autoplay", "novice"}, false, 0},
      {{"--autoplay", "novice", "--novice-input", "wheel"}, false, 1},
      {{"--autoplay", "novice", "--novice-input", "PAD"}, false, 1},
      {{"--autoplay", "--novice-input", "pad"}, true, 1},  // the expert has no pad mode
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = app::ParseOptions(c.args, &error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->novicePad, c.pad) << c.args.back();
    EXPECT_EQ(o->warnings.size(), c.warnings) << c.args.back();
  }
  std::string error;
  auto o = app::ParseOptions({"--autoplay", "novice", "--novice-input", "wheel"}, &error);
  ASSERT_TRUE(o && !o->warnings.empty());
  EXPECT_EQ(o->warnings[0],
            "--novice-input takes pad or keys, not \"wheel\"; the novice drives by keys");
}

// With a pad: nothing before a reaction time has passed; the trigger travels as a finger does
// and, once the speed is right, rests part way; the stick pushes further the further off the lane
// is, and rests near it. What it gives is what the pad would report, past its dead zones.
TEST(Novice, WithAPadHoldsTheTriggerPartWayAndPushesTheStickInProportion) {
  app::NoviceDriver novice(5);
  std::vector<app::NovicePad> out;
  for (int frame = 0; frame < 600; ++frame) {
    const double now = frame / 60.0;
    // Standing, then at the advised 25 from 1.5 s (sensed within its bias), the road straight.
    out.push_back(novice.StepPad(now, View(now, now < 1.5 ? 0 : 25, 0)));
  }
  for (int f = 0; f < 15; ++f) EXPECT_EQ(out[f], app::NovicePad{}) << "frame " << f;
  float most = 0;
  for (size_t f = 1; f < 90; ++f) {
    EXPECT_LE(out[f].gas - out[f - 1].gas, 4.0f / 60 + 0.08f) << "a finger travels; frame " << f;
    most = std::max(most, out[f].gas);
  }
  EXPECT_GT(most, 0.7f) << "well on the trigger while far too slow";
  for (size_t f = 400; f < 600; ++f) {
    EXPECT_GT(out[f].gas, 0.05f) << "on the trigger at the right speed; frame " << f;
    EXPECT_LT(out[f].gas, 0.8f) << "but only part way; frame " << f;
    EXPECT_EQ(out[f].brake, 0);
    EXPECT_EQ(out[f].steer, 0) << "the road straight ahead: the thumb rests";
  }

  // The lane ahead off to one side or the other, by a little and by a lot.
  auto stickFor = [](float bearing) {
    app::NoviceDriver n(5);
    app::NovicePad p;
    for (int frame = 0; frame < 120; ++frame)
      p = n.StepPad(frame / 60.0, View(frame / 60.0, 25, bearing));
    return p.steer;
  };
  EXPECT_EQ(stickFor(0.02f), 0) << "near the lane it lets be";
  EXPECT_GT(stickFor(0.1f), 0);
  EXPECT_GT(stickFor(0.3f), stickFor(0.1f) + 0.2f);
  EXPECT_LT(stickFor(-0.3f), -0.3f);
  EXPECT_NEAR(stickFor(1.0f), 1, 0.1f) << "all the way over, far off";

  // Far too fast: off the gas, a light squeeze of the brake, never a stamp.
  app::NoviceDriver fast(5);
  app::NovicePad p;
  for (int frame = 0; frame < 120; ++frame)
    p = fast.StepPad(frame / 60.0, View(frame / 60.0, 45, 0));
  EXPECT_EQ(p.gas, 0);
  EXPECT_GT(p.brake, 0.05f);
  EXPECT_LE(p.brake, 0.55f);
}

// Level 1 driven by the novice: every change of an on-screen control, as the scene sees it.
struct NoviceTrace {
  std::vector<std::tuple<double, int, bool>> changes;  // time, control, pressed
  Vec3 start, end;
};

NoviceTrace DriveLevelOne(uint64_t seed, double seconds,
                          app::NoviceInput input = app::NoviceInput::Keys,
                          std::vector<AnalogDriveInput>* analog = nullptr) {
  NoviceTrace trace;
  testing::GameHarness::ResetClassState();
  {
    RuntimeEngine engine;
    testing::PrepareLevelTestMode(engine, 1);
    app::Autoplay player;
    player.DriveAsNovice(seed, input);
    engine.AddSystem(&player);
    engine.LoadSceneNow(scenes::kLevelScene);
    trace.start = GameManager::_instance.get()->PlayerBody()->transform().Position();
    const char* names[] = {"GasPedal", "BrakePedal", "SteerLeft", "SteerRight"};
    bool was[4] = {false, false, false, false};
    while (engine.time().unscaledTime < seconds) {
      engine.Step(1.0 / 60);
      for (int i = 0; i < 4; ++i) {
        GameObject* o = engine.FindIncludingInactive(names[i]);
        DriveButton* b = o ? o->GetComponent<DriveButton>() : nullptr;
        bool now = b && b->Pressed();
        if (now != was[i]) trace.changes.emplace_back(engine.time().unscaledTime, i, now);
        was[i] = now;
      }
      if (analog) analog->push_back(VehicleSystem::Of(engine).Analog());
    }
    if (GameManager* gm = GameManager::_instance.get())
      trace.end = gm->PlayerBody()->transform().Position();
    engine.RemoveSystem(&player);
  }
  testing::GameHarness::ResetClassState();
  return trace;
}

TEST(Novice, PressesEachControlAtMostTenTimesASecondAndRepeatsByItsSeed) {
  NoviceTrace a = DriveLevelOne(3, 45);
  int perControl[4] = {0, 0, 0, 0};
  double last[4] = {-1, -1, -1, -1};
  double shortest = 1e9;
  for (auto& [t, control, pressed] : a.changes) {
    ++perControl[control];
    if (last[control] >= 0) shortest = std::min(shortest, t - last[control]);
    last[control] = t;
  }
  EXPECT_GE(shortest, 0.1 - 1e-6);
  EXPECT_GT(perControl[0], 4);                   // the gas goes on and off
  EXPECT_GT(perControl[2] + perControl[3], 40);  // steering in taps
  EXPECT_GT((a.end - a.start).Length(), 100);    // it drove on down the course

  NoviceTrace again = DriveLevelOne(3, 45);
  EXPECT_EQ(again.changes, a.changes);
  EXPECT_EQ(again.end.x, a.end.x);
  EXPECT_EQ(again.end.z, a.end.z);
  NoviceTrace other = DriveLevelOne(4, 45);
  EXPECT_NE(other.changes, a.changes);
}

// Level 1 with the pad: it drives down the course on the trigger held part way and the stick,
// never touching an on-screen control.
TEST(Novice, WithAPadDrivesLevelOneOnTheTriggerPartWay) {
  std::vector<AnalogDriveInput> analog;
  NoviceTrace t = DriveLevelOne(3, 45, app::NoviceInput::Pad, &analog);
  EXPECT_TRUE(t.changes.empty()) << "no on-screen control was pressed";
  EXPECT_GT((t.end - t.start).Length(), 100) << "it drove on down the course";
  int partWay = 0, steered = 0, driving = 0;
  for (const AnalogDriveInput& a : analog) {
    driving += a.gas > 0 || a.steer != 0;
    partWay += a.gas > 0.05f && a.gas < 0.9f;
    steered += a.steer != 0;
  }
  ASSERT_GT(driving, 600);
  EXPECT_GT(partWay, driving / 2) << "the trigger is mostly held part way, not on or off";
  EXPECT_GT(steered, 30) << "the stick steered";
}

}  // namespace
}  // namespace tethered
