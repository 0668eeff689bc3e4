// The player's controller on the default vehicle: gas, brakes, reverse, the driving controls,
// the hooks, and the determinism of a scripted drive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

using testscene::BuildPhysicsTestScene;
using testscene::SceneOptions;

class DriveTest : public ::testing::Test {
 protected:
  DriveTest() { engine.Get<Log>().SetEcho(false); }

  // One vehicle alone on a long road, driven by the driving controls.
  VehicleController& Solo() {
    SceneOptions o;
    o.chain = false;
    scene = BuildPhysicsTestScene(engine, o);
    scene.right->gameObject().SetActive(false);
    return *scene.left;
  }

  DriveButton& Button(DriveKind kind) {
    GameObject& b = engine.CreateObject("Control");
    auto& button = b.AddComponent<DriveButton>();
    button.kind = kind;
    return button;
  }

  float SecondsUntil(VehicleController& car, float kmh, double limit) {
    double t = 0;
    while (car.CurrentSpeedKmh() < kmh && t < limit) {
      engine.Step();
      t += 1.0 / 60;
    }
    return static_cast<float>(t);
  }

  RuntimeEngine engine;
  testscene::PhysicsTestScene scene;
};

TEST_F(DriveTest, FullGasReachesFiftyWithinSixSecondsAndBrakingStops) {
  VehicleController& car = Solo();
  DriveButton& gas = Button(DriveKind::Gas);
  DriveButton& brake = Button(DriveKind::Brake);
  engine.RunFor(1);  // settle on the suspension
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0, 0.1f);
  const float z0 = car.transform().Position().z;

  gas.OnPointerDown({});
  float t = SecondsUntil(car, 50, 10);
  EXPECT_LT(t, 6.0f);
  EXPECT_GT(t, 2.0f);                                       // a car, not a rocket
  EXPECT_NEAR(car.transform().Position().x, -2.5f, 0.05f);  // no pull to either side
  EXPECT_GT(car.transform().Position().z, z0 + 20);

  gas.OnPointerUp({});
  brake.OnPointerDown({});
  double t2 = 0;
  while (car.CurrentSpeedKmh() > 0.5f && t2 < 10) {
    engine.Step();
    t2 += 1.0 / 60;
  }
  EXPECT_LT(t2, 3.0);  // about 0.75 g
  engine.RunFor(1);
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0, 0.5f);
  const float zStop = car.transform().Position().z;
  brake.OnPointerUp({});
  engine.RunFor(2);  // parked: no creeping
  EXPECT_NEAR(car.transform().Position().z, zStop, 0.05f);
}

TEST_F(DriveTest, ReverseGearMovesBackwardsAndTellsTheGame) {
  VehicleController& car = Solo();
  std::vector<bool> reverse;
  VehicleSystem::Of(engine).hooks.setReverse = [&](bool r) { reverse.push_back(r); };
  GameObject& g = engine.CreateObject("Gears");
  auto& gears = g.AddComponent<GearSelector>();
  gears.cycle = true;
  engine.RunFor(1);
  const float z0 = car.transform().Position().z;

  gears.OnPointerDown({});  // neutral
  EXPECT_EQ(VehicleSystem::Of(engine).CurrentGear(), Gear::Neutral);
  Button(DriveKind::Gas).OnPointerDown({});
  engine.RunFor(1);
  EXPECT_NEAR(car.transform().Position().z, z0, 0.05f);  // neutral: gas does nothing

  gears.OnPointerDown({});  // reverse
  engine.RunFor(4);
  EXPECT_LT(car.CurrentSpeedKmh(), -10);
  EXPECT_GE(car.CurrentSpeedKmh(), -26);  // reverse is slow
  EXPECT_LT(car.transform().Position().z, z0 - 5);
  gears.OnPointerDown({});  // forward again
  EXPECT_EQ(reverse, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(gears.InvokeOperation("SelectReverse"));
  EXPECT_EQ(reverse.back(), true);
}

TEST_F(DriveTest, SteeringTurnsTowardsItsSideAndNarrowsWithSpeed) {
  VehicleController& car = Solo();
  auto& gas = Button(DriveKind::Gas);
  auto& right = Button(DriveKind::Right);
  engine.RunFor(0.5);
  right.OnPointerDown({});
  engine.RunFor(0.5);
  const float standstill = car.SteerAngle();
  // The controls turn the wheels less far than the design could: on/off input needs no more.
  EXPECT_NEAR(standstill, std::min(car.design.steerAngleLowSpeed, car.keySteerAngleLowSpeed), 0.5f);
  gas.OnPointerDown({});
  engine.RunFor(3);
  EXPECT_GT(car.transform().Position().x, -2.5f + 2);  // went right (+X)
  EXPECT_LT(car.SteerAngle(), standstill);             // faster: less lock
  EXPECT_GT(car.SteerAngle(), 0);
}

TEST_F(DriveTest, ControlPressesAndGasCallEnableAiControls) {
  VehicleController& car = Solo();
  int calls = 0;
  VehicleSystem::Of(engine).hooks.enableAiControls = [&] { ++calls; };
  auto& left = Button(DriveKind::Left);
  engine.RunFor(0.5);
  EXPECT_EQ(calls, 0);
  left.OnPointerDown({});
  EXPECT_EQ(calls, 1);  // any press on a driving control
  left.OnPointerUp({});
  engine.RunFor(0.5);
  EXPECT_EQ(calls, 1);  // steering alone gives no gas

  car.controlEnabled = false;
  VehicleSystem::Of(engine).SetKeyboardInput({.gas = true});  // a key down counts as a press
  EXPECT_EQ(calls, 2);
  engine.RunFor(0.5);
  EXPECT_EQ(calls, 2);  // control switched off: no gas reaches the controller
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0, 0.2f);

  car.controlEnabled = true;
  engine.Step();
  EXPECT_EQ(calls, 3);  // the controller's gas is over 0.1
  VehicleSystem::Of(engine).SetKeyboardInput({.gas = true});
  EXPECT_EQ(calls, 3);  // held, not pressed again
}

TEST_F(DriveTest, ControlsReleaseWhenHiddenAndSpeedCanBeSet) {
  VehicleController& car = Solo();
  auto& gas = Button(DriveKind::Gas);
  gas.OnPointerDown({});
  engine.RunFor(2);
  EXPECT_GT(car.CurrentSpeedKmh(), 10);
  gas.gameObject().SetActive(false);  // the controls page hides: the press ends
  EXPECT_EQ(VehicleSystem::Of(engine).Gas(), 0);

  car.SetCurrentSpeedKmh(0);
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0, 1e-3f);
  car.RepairNow();
  engine.RunFor(2);
  EXPECT_NEAR(car.CurrentSpeedKmh(), 0, 0.3f);
}

// The continue of a crashed run: stop, float, put back, hold still, then drop and drive on.
TEST_F(DriveTest, PutBackKinematicThenDroppedDrivesOn) {
  VehicleController& car = Solo();
  auto& gas = Button(DriveKind::Gas);
  gas.OnPointerDown({});
  engine.RunFor(3);
  auto* rb = car.gameObject().GetComponent<Rigidbody>();
  car.RepairNow();
  rb->SetVelocity({});
  rb->SetAngularVelocity({});
  rb->SetUseGravity(false);
  const Vec3 savePoint{-2.5f, 10 + testscene::RideHeight(car.design) + 0.3f, 100};
  car.transform().SetPosition(savePoint);
  car.transform().SetRotation(Quat::AngleAxis(10, {0, 1, 0}));
  car.SetCurrentSpeedKmh(0);
  rb->SetKinematic(true);
  engine.RunFor(0.2);
  EXPECT_EQ(car.transform().Position(), savePoint);  // held there, gas or not
  EXPECT_FALSE(car.InWorld());
  rb->SetUseGravity(true);
  rb->SetKinematic(false);
  engine.RunFor(0.5);
  EXPECT_LT(car.transform().Position().y, savePoint.y - 0.3f);  // dropped onto the road
  EXPECT_GT(car.transform().Position().y, 10.5f);
  EXPECT_NEAR(car.transform().Position().z, savePoint.z, 0.3f);
  EXPECT_TRUE(car.InWorld());
  for (int i = 0; i < car.WheelCount(); ++i) EXPECT_TRUE(car.WheelGrounded(i));
  engine.RunFor(2);
  EXPECT_GT(car.CurrentSpeedKmh(), 15);  // still on the gas
  EXPECT_NEAR(car.transform().EulerAngles().y, 10, 2);
}

// Positions of both vehicles and every link after a scripted 10 s drive.
std::vector<float> ScriptedDrive() {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
  SceneOptions o;
  o.right = testscene::Driver::Computer;
  o.aiSpeed = 28;
  auto s = BuildPhysicsTestScene(engine, o);
  auto& keys = VehicleSystem::Of(engine);
  for (int f = 0; f < 600; ++f) {
    KeyboardDriveInput k;
    k.gas = f > 30 && f < 400;
    k.right = f > 200 && f < 215;
    k.left = f > 300 && f < 312;
    k.brake = f > 450;
    keys.SetKeyboardInput(k);
    engine.Step();
  }
  std::vector<float> out;
  auto put = [&](const GameObject& g) {
    Vec3 p = g.transform().Position();
    Quat q = g.transform().Rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  };
  put(s.left->gameObject());
  put(s.right->gameObject());
  for (auto* l : s.chain.links) put(*l);
  return out;
}

TEST(VehicleDeterminism, SameScriptedDriveGivesIdenticalPositions) {
  std::vector<float> a = ScriptedDrive();
  std::vector<float> b = ScriptedDrive();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_GT(std::fabs(a[2] - 20), 30);  // it did drive
}

}  // namespace
}  // namespace tethered
