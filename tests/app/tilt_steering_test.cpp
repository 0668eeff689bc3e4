// Tilt steering in a real level: readings fed through the game's own tilt input at fixed frames,
// as the window fills it from SDL's accelerometer and the browser from the page.
#include <gtest/gtest.h>

#include <cmath>

#include "app/player_input.h"
#include "platform/tilt.h"
#include "platform/vehicle.h"
#include "shell/tilt_prefs.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

constexpr float kG = 9.81f;

// What an accelerometer reads when the screen's right side is `lean` degrees down and the screen
// is leaned back by `back` degrees, in the device's own axes for a device turned `turn` degrees.
Vec3 DeviceUp(float lean, int turn, float back) {
  const float l = lean * kDegToRad, b = back * kDegToRad;
  const Vec3 screen{-std::sin(l) * kG, std::cos(l) * std::cos(b) * kG,
                    std::cos(l) * std::sin(b) * kG};
  switch (turn) {
    case 90:
      return {screen.y, -screen.x, screen.z};
    case 180:
      return {-screen.x, -screen.y, screen.z};
    case 270:
      return {-screen.y, screen.x, screen.z};
    default:
      return screen;
  }
}

// A player's hands on the device: a reading every frame, before the game's input reads it.
class Hands : public EngineSystem {
 public:
  void BeginFrame(Engine& e) override {
    if (feeding) TiltSensor::Of(e).Feed(DeviceUp(lean, turn, back), turn);
  }
  bool feeding = true;
  float lean = 0;
  int turn = 90;  // a phone in landscape, its right side up
  float back = 35;
};

class TiltSteeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine& e = run.game.engine();
    TiltSensor::Of(e).SetPresent(true);
    e.AddSystem(&hands);
    e.AddSystem(&input);
  }
  void TearDown() override {
    run.game.engine().RemoveSystem(&input);
    run.game.engine().RemoveSystem(&hands);
  }
  // Into level 1 and through its start, the device held at `lean` all the while.
  void StartLevel(float lean) {
    hands.lean = lean;
    run.EnterTestMode(1);
    run.DismissInstruction();
    ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().controls); }, 30));
    run.game.Frames(1);
  }
  // The lean held long enough for the smoothing to settle; the analog steering it gives.
  float Hold(float lean, double seconds = 0.4) {
    hands.lean = lean;
    run.game.Run(seconds);
    return VehicleSystem::Of(run.game.engine()).Analog().steer;
  }
  float Wheels() { return run.body().GetComponent<VehicleController>()->SteerAngle(); }
  void Store(bool on, int sensitivity) {
    run.game.prefs().SetInt(kTiltSteeringKey, on ? 1 : 0);
    run.game.prefs().SetInt(kTiltSensitivityKey, sensitivity);
  }

  testing::LevelRun run;
  Hands hands;
  app::PlayerInput input{run.game.engine()};
};

TEST_F(TiltSteeringTest, TheCentreIsTakenAtTheStartAndTheLeanFromItSteersInProportion) {
  Store(true, 3);        // full lock at 22 degrees from the centre
  const float held = 8;  // the player holds the phone a little turned
  StartLevel(held);
  ASSERT_TRUE(input.Tilt().Centre());
  EXPECT_NEAR(*input.Tilt().Centre(), held, 0.1f) << "the centre is the lean at the start";
  struct Case {
    float from;  // degrees from the centre
    float steer;
  };
  const Case cases[] = {
      {0, 0},       {2, 0},  // the dead zone: a steady hand drives straight
      {-2, 0},      {12.25f, 0.5f}, {-12.25f, -0.5f},  // (12.25 - 2.5) / (22 - 2.5)
      {6.4f, 0.2f}, {30, 1},        {-40, -1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Hold(held + c.from), c.steer, 0.02f) << c.from << " degrees from the centre";

  // The wheels follow, either way.
  Hold(held + 30);
  const float right = Wheels();
  Hold(held - 30);
  const float left = Wheels();
  EXPECT_GT(std::fabs(right), 1) << "the lean turned the wheels";
  EXPECT_LT(right * left, 0) << "leaning the other way turns them the other way";

  // Turned round into the other landscape, and leaned back further, the same lean of the screen
  // steers the same way.
  hands.turn = 270;
  hands.back = 10;
  EXPECT_NEAR(Hold(held + 12.25f), 0.5f, 0.02f);
  EXPECT_NEAR(Hold(held - 12.25f), -0.5f, 0.02f);
  EXPECT_NEAR(Hold(held), 0, 0.02f);
}

TEST_F(TiltSteeringTest, APauseTakesANewCentreAndTheSensitivityAsItStandsThen) {
  Store(true, 3);
  StartLevel(0);
  EXPECT_NEAR(Hold(12.25f), 0.5f, 0.02f);
  run.gm().PauseClick();
  run.game.Frames(2);
  EXPECT_EQ(VehicleSystem::Of(run.game.engine()).Analog().steer, 0) << "nothing steers paused";
  // Put down and picked up at another angle; the sensitivity raised meanwhile.
  hands.lean = -15;
  run.game.Frames(30);
  Store(true, 5);  // full lock at 12 degrees
  run.gm().ResumeClick();
  EXPECT_NEAR(Hold(-15), 0, 0.02f) << "the lean on resuming is straight ahead";
  ASSERT_TRUE(input.Tilt().Centre());
  EXPECT_NEAR(*input.Tilt().Centre(), -15, 0.1f);
  EXPECT_NEAR(Hold(-15 + 7.25f), 0.5f, 0.02f) << "(7.25 - 2.5) / (12 - 2.5)";
  EXPECT_NEAR(Hold(-15 - 20), -1, 0.02f);
}

TEST_F(TiltSteeringTest, OffOrWithoutASensorTheLeanSteersNothing) {
  StartLevel(0);  // nothing stored: off
  EXPECT_EQ(Hold(30), 0) << "tilt steering is off until the player turns it on";
  EXPECT_FALSE(input.Tilt().Steering());

  // Turned on with no sensor (readings or not, none counts): still nothing.
  Store(true, 3);
  TiltSensor::Of(run.game.engine()).SetPresent(false);
  run.gm().PauseClick();
  run.game.Frames(2);
  run.gm().ResumeClick();
  EXPECT_EQ(Hold(30), 0);
  EXPECT_FALSE(input.Tilt().Steering());

  // The control: with the sensor, the same lean steers.
  TiltSensor::Of(run.game.engine()).SetPresent(true);
  hands.lean = 0;
  run.gm().PauseClick();
  run.game.Frames(2);
  run.gm().ResumeClick();
  run.game.Run(0.2);
  EXPECT_NEAR(Hold(30), 1, 0.02f);
}

TEST_F(TiltSteeringTest, AnArrowOrTheStickWinsOverTheLean) {
  Store(true, 3);
  StartLevel(0);
  VehicleSystem& v = VehicleSystem::Of(run.game.engine());
  EXPECT_NEAR(Hold(30), 1, 0.02f);
  // A thumb on the on-screen left arrow (a held key meets the lean the same way: both are the
  // on/off part of the steering).
  v.PressControl(DriveKind::Left, true);
  run.game.Frames(2);
  EXPECT_EQ(v.Steer(), -1) << "a held arrow wins over the lean";
  v.PressControl(DriveKind::Left, false);
  run.game.Frames(2);
  EXPECT_NEAR(v.Steer(), 1, 0.02f) << "let go, the lean steers again";
  // A pad's stick turned left, its axes arriving each frame as the window sends them.
  for (int i = 0; i < 10; ++i) {
    input.Axes({.leftX = -0.5f});
    run.game.Frames(1);
  }
  EXPECT_NEAR(v.Analog().steer, -0.5f, 1e-4f) << "the stick, while turned, wins over the lean";
  for (int i = 0; i < 10; ++i) {
    input.Axes({});
    run.game.Frames(1);
  }
  EXPECT_NEAR(v.Analog().steer, 1, 0.02f) << "the stick at rest leaves the lean to steer";
}

}  // namespace
}  // namespace tethered
