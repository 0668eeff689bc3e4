// The driving controls' analog side: a pedal held part way, a stick turned part way, and how they
// stand beside the on/off keys and buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

class AnalogDriveTest : public ::testing::Test {
 protected:
  AnalogDriveTest() { engine.Get<Log>().SetEcho(false); }

  VehicleController& Solo() {
    testscene::SceneOptions o;
    o.chain = false;
    o.roadLength = 3000;
    scene = testscene::BuildPhysicsTestScene(engine, o);
    scene.right->gameObject().SetActive(false);
    engine.RunFor(1);  // settle on the suspension
    return *scene.left;
  }
  // The analog controls are handed over every frame, as the app does.
  void HoldAnalog(const AnalogDriveInput& in, double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
      drive().SetAnalogInput(in);
      engine.Step();
    }
  }
  VehicleSystem& drive() { return VehicleSystem::Of(engine); }

  RuntimeEngine engine;
  testscene::PhysicsTestScene scene;
};

// A trigger held part way is a speed of its own, held steady: what the on/off pedal could only
// give by tapping. The pedal's share of the top speed is where its pull runs out, so the car
// settles just below it, whatever it weighs.
TEST_F(AnalogDriveTest, APedalHeldPartWayHoldsASteadySpeedOfItsOwn) {
  VehicleController& car = Solo();
  const float top = car.design.topSpeedKmh;
  for (float gas : {1.0f / 6, 0.4f, 0.6f}) {
    SCOPED_TRACE(gas);
    HoldAnalog({.gas = gas}, 10);
    const float at10 = car.CurrentSpeedKmh();
    HoldAnalog({.gas = gas}, 5);
    EXPECT_NEAR(car.CurrentSpeedKmh(), at10, 0.3f) << "settled: the speed holds";
    EXPECT_LT(car.CurrentSpeedKmh(), gas * top);
    EXPECT_GT(car.CurrentSpeedKmh(), gas * top - car.analogGasFadeKmh);
    EXPECT_NEAR(car.transform().Position().x, -2.5f, 0.2f) << "no pull to either side";
  }
  HoldAnalog({.gas = 0.4f}, 10);
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0.4f * top, 1.5f) << "let up: the engine holds it back";
  EXPECT_LT(car.Input().brake, car.analogEngineBrake) << "gently, not a stop";
}

// The on-screen pedal and the keys press the brake home over brakeRiseSeconds; a trigger's
// pressure is the player's own and applies at once. Both together: the larger.
TEST_F(AnalogDriveTest, AnAnalogBrakeAppliesAtOnceBesideTheRisingOnOffOne) {
  VehicleController& car = Solo();
  const float frame = 1.0f / 60 / car.brakeRiseSeconds;
  HoldAnalog({.brake = 0.7f}, 1.0 / 60);
  EXPECT_NEAR(car.Input().brake, 0.7f, 1e-6f);
  HoldAnalog({}, 1.0 / 60);
  EXPECT_EQ(car.Input().brake, 0) << "let go at once";

  drive().SetKeyboardInput({.brake = true});
  HoldAnalog({}, 1.0 / 60);
  EXPECT_NEAR(car.Input().brake, frame, 1e-4f) << "the key still builds up";
  HoldAnalog({.brake = 0.3f}, 1.0 / 60);
  EXPECT_NEAR(car.Input().brake, 0.3f, 1e-4f) << "the trigger is further down than the key";
  HoldAnalog({.brake = 0.3f}, 1.0);
  EXPECT_NEAR(car.Input().brake, 1, 1e-4f) << "the key has pressed home";
  drive().SetKeyboardInput({});
}

// A stick all the way turns as far as a held key; part way, proportionally less. A held key or
// button wins over the stick, so a player who reaches for both gets what the key says.
TEST_F(AnalogDriveTest, TheStickSteersInProportionAndAHeldKeyWins) {
  VehicleController& car = Solo();
  drive().SetKeyboardInput({.right = true});
  HoldAnalog({}, 0.5);
  const float key = car.SteerAngle();
  drive().SetKeyboardInput({});
  ASSERT_GT(key, 5);
  struct Case {
    float stick;
    bool leftKey;
    float wantOfKey;  // the angle as a share of the right key's
  };
  const Case cases[] = {{1.0f, false, 1.0f},   {0.5f, false, 0.5f}, {-0.25f, false, -0.25f},
                        {-1.0f, false, -1.0f}, {0.8f, true, -1.0f}, {0.0f, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stick);
    drive().SetKeyboardInput({.left = c.leftKey});
    HoldAnalog({.steer = c.stick}, 0.5);  // the wheels turn at their own rate
    EXPECT_NEAR(car.SteerAngle(), key * c.wantOfKey, 0.3f);
  }
  drive().SetKeyboardInput({});
}

// The first gas or turn of the analog controls is a press, as a key's is: it lets the computer
// driver go. A resting trigger or a thumb on the stick is not; nothing counts while the player
// may not drive (the count-down), and then the controls give nothing at all.
TEST_F(AnalogDriveTest, PressesCountPastTheirThresholdsAndOnlyWhileThePlayerMayDrive) {
  Solo();
  int presses = 0;
  bool mayDrive = false;
  drive().hooks.enableAiControls = [&] { ++presses; };
  drive().hooks.playerMayDrive = [&] { return mayDrive; };
  drive().SetAnalogInput({.gas = 0.6f, .steer = 0.9f});
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(drive().Gas(), 0);
  EXPECT_EQ(drive().Steer(), 0);
  drive().SetAnalogInput({});
  mayDrive = true;

  struct Step {
    AnalogDriveInput in;
    int pressesAfter;
    bool gasHeld, leftHeld;
  };
  const Step steps[] = {
      {{.gas = 0.05f, .steer = -0.1f}, 0, false, false},  // resting: no press
      {{.gas = 0.4f}, 1, true, false},                    // the trigger goes down
      {{.gas = 0.7f}, 1, true, false},                    // held further: the same press
      {{.gas = 0.7f, .steer = -0.5f}, 2, true, true},     // the stick turns: a press of its own
      {{}, 2, false, false},                              // all let go
      {{.brake = 0.9f}, 3, false, false},                 // the brake is a press too
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.pressesAfter);
    drive().SetAnalogInput(s.in);
    EXPECT_EQ(presses, s.pressesAfter);
    EXPECT_EQ(drive().Held(DriveKind::Gas), s.gasHeld);
    EXPECT_EQ(drive().Held(DriveKind::Left), s.leftHeld);
  }
  drive().SetAnalogInput({.gas = NAN, .brake = 2, .steer = -7});
  EXPECT_EQ(drive().Gas(), 0) << "a broken reading is a pedal at rest";
  EXPECT_EQ(drive().Brake(), 1);
  EXPECT_EQ(drive().Steer(), -1);
  drive().ReleaseAll();
  EXPECT_EQ(drive().Brake(), 0);
}

}  // namespace
}  // namespace tethered
