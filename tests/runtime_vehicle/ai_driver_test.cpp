// The computer driver: speed keeping on a straight, a bend inside a 12 m road, recovery after a
// push, and waiting for the game's go-ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

using namespace testscene;

class Watcher : public Component {
 public:
  int groundHits = 0;
  void OnCollisionEnter(const Collision& c) override {
    // The bool adds 1 for each new contact with an object tagged Ground; zero at the end means the
    // car never came down there.
    groundHits += c.gameObject->Tag() == "Ground";
  }
  bool WantsUpdate() const override { return false; }
};

class AiTest : public ::testing::Test {
 protected:
  AiTest() {
    engine.Get<Log>().SetEcho(false);
    SetupLayers(engine);
    BuildGround(engine);
  }

  // `at` is a point on the road surface, and the car is set RideHeight above it. maxSpeed is in
  // km/h. The engine owns the car, and watcher points at the latest one built, so use one car per
  // test.
  AIDriver& Car(Vec3 at, std::vector<Vec3> path, float maxSpeed, float headingDeg = 0) {
    VehicleController& car =
        BuildVehicle(engine, "AiCar", at + Vec3{0, RideHeight(VehicleDesign{}), 0});
    car.transform().SetRotation(Quat::AngleAxis(headingDeg, {0, 1, 0}));
    auto& ai = car.gameObject().AddComponent<AIDriver>();
    ai.maxSpeed = maxSpeed;
    ai.SetPath(std::move(path));
    watcher = &car.gameObject().AddComponent<Watcher>();
    return ai;
  }

  static float SpeedKmh(AIDriver& ai) {
    return ai.gameObject().GetComponent<VehicleController>()->CurrentSpeedKmh();
  }

  RuntimeEngine engine;
  Watcher* watcher = nullptr;
};

TEST_F(AiTest, HoldsThirtyOnA500MetreStraight) {
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 520, 12, 52, top);
  AIDriver& ai = Car({0, top, 0}, StraightPath({0, top, 0}, {0, 0, 1}, 500), 30);
  float peak = 0, low = 1e9f, high = 0;
  bool settled = false;
  // At most 70 s at 60 steps a second: 460 m at 30 km/h takes about 55 s, plus time to pull away.
  // Ending at 460 keeps the stop at the path's end out of the figures.
  for (int f = 0; f < 60 * 70 && ai.transform().Position().z < 460; ++f) {
    engine.Step();
    float v = SpeedKmh(ai);
    peak = std::max(peak, v);
    if (!settled && v > 30 * 0.95f) settled = true;
    // Counted from 28.5 km/h on, so the start from rest does not pull low down. If that speed is
    // never reached, low and high still pass their checks, so settled is checked too.
    if (settled) low = std::min(low, v), high = std::max(high, v);
  }
  EXPECT_TRUE(settled);
  EXPECT_GT(ai.transform().Position().z, 459);
  EXPECT_LE(peak, 30 * 1.05f);
  EXPECT_GE(low, 30 * 0.95f);
  EXPECT_LE(high, 30 * 1.05f);
  EXPECT_LT(ai.DistanceFromPath(), 0.3f);
  EXPECT_EQ(watcher->groundHits, 0);
}

struct BendCase {
  float maxSpeed;
};

class AiBendTest : public AiTest, public ::testing::WithParamInterface<BendCase> {};

TEST_P(AiBendTest, FollowsA30MetreBendInsideA12MetreRoad) {
  const float top = 10, halfRoad = 6;
  std::vector<Vec3> centre = BendPath({0, top, 0}, 60, 30, 80);
  BuildRoadStrip(engine, centre, 2 * halfRoad);
  AIDriver& ai = Car({0, top, 5}, centre, GetParam().maxSpeed);
  // The distance is taken at the car's position, so half the body width is added before comparing
  // it with the 6 m from centre line to road edge.
  const float halfWidth = VehicleDesign{}.size.x / 2;
  float worst = 0, fastest = 0;
  // 40 s covers the slowest case: 55 m of entry, a 47 m quarter turn and 50 m of exit take about
  // 22 s at 25 km/h.
  for (int f = 0; f < 60 * 40; ++f) {
    engine.Step();
    worst = std::max(worst, ai.DistanceFromPath());
    fastest = std::max(fastest, SpeedKmh(ai));
  }
  Vec3 end = ai.transform().Position();
  EXPECT_GT(end.x, 30 + 50);  // through the bend and down the exit straight
  EXPECT_NEAR(end.y, top + RideHeight(VehicleDesign{}), 0.2f);
  EXPECT_LT(worst + halfWidth, halfRoad);  // the body never left the road
  EXPECT_LE(fastest, GetParam().maxSpeed * 1.05f);
  EXPECT_EQ(watcher->groundHits, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AiBendTest,
                         ::testing::Values(BendCase{25}, BendCase{30}, BendCase{45}),
                         [](const auto& info) {
                           return "Kmh" + std::to_string(static_cast<int>(info.param.maxSpeed));
                         });

TEST_F(AiTest, SlowsBeforeATightBend) {
  const float top = 10;
  std::vector<Vec3> centre = BendPath({0, top, 0}, 80, 12, 60);
  BuildRoadStrip(engine, centre, 12);
  AIDriver& ai = Car({0, top, 5}, centre, 45);
  float inBend = 1e9f, before = 0;
  for (int f = 0; f < 60 * 30; ++f) {
    engine.Step();
    Vec3 p = ai.transform().Position();
    // Two windows: the straight well before the bend, which begins at z 80, and the bend itself.
    // The start values 0 and 1e9 fail the checks if a window is never entered.
    if (p.z > 40 && p.z < 60) before = std::max(before, SpeedKmh(ai));
    if (p.z > 82 && p.x < 10) inBend = std::min(inBend, SpeedKmh(ai));
  }
  EXPECT_GT(before, 35);
  EXPECT_LT(inBend, 30);  // sqrt(3 m/s^2 * 12 m) is about 21 km/h
  EXPECT_GT(ai.transform().Position().x, 40);
  EXPECT_EQ(watcher->groundHits, 0);
}

TEST_F(AiTest, FindsItsLineAgainAfterAPush) {
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 400, 12, 40, top);
  AIDriver& ai = Car({0, top, 0}, StraightPath({0, top, 0}, {0, 0, 1}, 380), 30);
  engine.RunFor(8);
  ASSERT_LT(ai.DistanceFromPath(), 0.3f);
  // Shoved 3 m sideways and knocked 20 degrees off its heading, still rolling.
  Transform& t = ai.transform();
  t.SetPosition(t.Position() + Vec3{3, 0, 0});
  // The turn goes towards +x, the same side as the shove, so the car points away from its line and
  // must first steer back.
  t.SetRotation(Quat::AngleAxis(20, {0, 1, 0}) * t.Rotation());
  engine.Step();
  EXPECT_GT(ai.DistanceFromPath(), 2.5f);
  float worst = 0;
  for (int f = 0; f < 60 * 6; ++f) {
    engine.Step();
    worst = std::max(worst, ai.DistanceFromPath());
  }
  EXPECT_LT(worst, 6 - VehicleDesign{}.size.x / 2);  // back without leaving the road
  EXPECT_LT(ai.DistanceFromPath(), 0.3f);
  EXPECT_NEAR(SpeedKmh(ai), 30, 1.5f);
  EXPECT_EQ(watcher->groundHits, 0);
}

TEST_F(AiTest, WaitsUntilTheGameLetsItDriveAndWhileControlIsOff) {
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 300, 12, 30, top);
  bool allowed = false;
  // The hook holds a reference to a local that dies before the engine does, so the engine must not
  // be stepped once the test body has ended.
  VehicleSystem::Of(engine).hooks.aiMayDrive = [&] { return allowed; };
  AIDriver& ai = Car({0, top, 0}, StraightPath({0, top, 0}, {0, 0, 1}, 280), 30);
  engine.RunFor(3);
  EXPECT_FALSE(ai.Driving());
  EXPECT_NEAR(ai.transform().Position().z, 0, 0.05f);
  allowed = true;
  engine.RunFor(4);
  EXPECT_TRUE(ai.Driving());
  EXPECT_GT(SpeedKmh(ai), 25);
  auto* car = ai.gameObject().GetComponent<VehicleController>();
  // allowed stays true, so it is this switch alone that ends the driving.
  car->controlEnabled = false;
  engine.RunFor(10);
  EXPECT_FALSE(ai.Driving());
  EXPECT_LT(SpeedKmh(ai), 25);  // coasting down, no throttle
}

TEST_F(AiTest, StopsAtTheEndOfAnOpenPath) {
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 200, 12, 20, top);
  AIDriver& ai = Car({0, top, 0}, StraightPath({0, top, 0}, {0, 0, 1}, 120), 40);
  // 120 m at 40 km/h takes about 11 s; the rest is for braking. The road runs on to z 190, so it
  // is the path's end that stops the car.
  engine.RunFor(25);
  EXPECT_NEAR(SpeedKmh(ai), 0, 0.5f);
  EXPECT_GT(ai.transform().Position().z, 100);
  EXPECT_LT(ai.transform().Position().z, 121);
}

TEST_F(AiTest, TakesThePathFromADrivePathInTheScene) {
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 200, 12, 20, top);
  // The path is empty and no DrivePath exists yet, so the driver has to find its line after it was
  // created.
  AIDriver& ai = Car({0, top, 0}, {}, 30);
  GameObject& path = engine.CreateObject("AiPath");
  for (int i = 0; i <= 10; ++i) {
    std::string name = "P";  // appended: GCC 12's -Wrestrict misfires on "P" + to_string
    name += std::to_string(i);
    engine.CreateObject(std::move(name), &path).transform().SetPosition({0, top, i * 15.0f});
  }
  // Added last, so that its points are there whenever it looks for them. They reach z 150, and 8 s
  // at 30 km/h is at most 67 m, so the end stays out of reach.
  path.AddComponent<DrivePath>();
  engine.RunFor(8);
  EXPECT_GT(ai.transform().Position().z, 40);
  EXPECT_LT(ai.DistanceFromPath(), 0.3f);
}

}  // namespace
}  // namespace tethered
