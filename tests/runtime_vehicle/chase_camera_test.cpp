// The chase camera: behind and above its vehicle, smooth, and never inside the course.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

using namespace testscene;

TEST(ChaseCamera, FollowsBehindAndStaysAboveTheCourse) {
  RuntimeEngine engine;
  engine.log().SetEcho(false);
  SetupLayers(engine);
  BuildGround(engine);
  const float top = 10;
  BuildStraightRoad(engine, {0, 0, -10}, 300, 12, 30, top);
  // A wall of course across the road behind the start, taller than the camera wants to be.
  GameObject& wall = engine.CreateObject("Wall");
  wall.transform().SetPosition({0, top + 2, -4});
  wall.AddComponent<BoxCollider>().size = {12, 4, 1};
  VehicleController& car = BuildVehicle(engine, "Car", {0, top + RideHeight(VehicleDesign{}), 0});
  auto& ai = car.gameObject().AddComponent<AIDriver>();
  ai.SetPath(StraightPath({0, top, 0}, {0, 0, 1}, 280));

  GameObject& camObj = engine.CreateObject("Camera");
  auto& cam = camObj.AddComponent<ChaseCamera>();
  cam.distance = 7;
  cam.height = -0.5f;  // asks to sit low: the clearance must win over the road
  cam.SetTarget(&car.gameObject());

  engine.Step();
  Vec3 c = camObj.transform().Position();
  EXPECT_GT(c.z, -4 + 0.5f);  // pulled in front of the wall, not inside or behind it
  float lowest = 1e9f, jump = 0;
  Vec3 last = c;
  for (int f = 0; f < 600; ++f) {
    engine.Step();
    Vec3 p = camObj.transform().Position();
    lowest = std::min(lowest, p.y);
    jump = std::max(jump, (p - last).Length());
    last = p;
  }
  Vec3 body = car.transform().Position();
  EXPECT_GE(lowest, top + cam.clearance - 1e-3f);
  EXPECT_LT(jump, 1.0f);  // smooth: no frame moves it a metre
  EXPECT_LT(last.z, body.z);
  EXPECT_GT(body.z - last.z, 6);  // trails a little at speed, never far
  EXPECT_LT(body.z - last.z, 10);
  // Looking at the body.
  Vec3 fwd = camObj.transform().Forward();
  Vec3 to = (body - last).Normalized();
  EXPECT_GT(fwd.Dot(to), 0.98f);
}

}  // namespace
}  // namespace tethered
