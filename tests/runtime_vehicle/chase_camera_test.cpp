// The chase camera: behind and above its vehicle, smooth, and never inside the course; with a
// partner and the road's path, it frames the pair and turns into bends ahead of them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

using namespace testscene;

TEST(ChaseCamera, FollowsBehindAndStaysAboveTheCourse) {
  RuntimeEngine engine;
  engine.Get<Log>().SetEcho(false);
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

// Two bodies moved by hand side by side (no physics drives them), a camera rig behind them.
struct PairScene {
  RuntimeEngine engine;
  GameObject* me = nullptr;
  GameObject* partner = nullptr;
  GameObject* rig = nullptr;
  ChaseCamera* chase = nullptr;
  Camera* view = nullptr;

  explicit PairScene(const std::vector<Vec3>& path) {
    engine.Get<Log>().SetEcho(false);
    engine.Get<UISystem>().SetScreenSize({1920, 1080});
    BuildGround(engine, -20);
    me = &engine.CreateObject("Me");
    partner = &engine.CreateObject("Partner");
    rig = &engine.CreateObject("Rig");
    chase = &rig->AddComponent<ChaseCamera>();
    chase->distance = 12;
    chase->height = 6.5f;
    chase->lookAhead = 3;
    chase->rotationSmoothing = 6;
    view = &engine.CreateObject("Camera", rig).AddComponent<Camera>();
    chase->SetPath(path);
    chase->SetTarget(me);
    chase->SetPartner(partner);
  }
  // The pair side by side 5 m apart, centred on `at`, both facing `heading` degrees.
  void Place(Vec3 at, float heading) {
    const Quat q = Quat::AngleAxis(heading, {0, 1, 0});
    const Vec3 right = q.Rotate({1, 0, 0});
    me->transform().SetPosition(at - right * 2.5f);
    me->transform().SetRotation(q);
    partner->transform().SetPosition(at + right * 2.5f);
    partner->transform().SetRotation(q);
  }
  float Yaw() const {
    const Vec3 f = rig->transform().Forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
  }
  bool InView(GameObject& o) const {
    const Vec3 v = view->WorldToViewportPoint(o.transform().Position());
    return v.z > 0 && v.x > 0.15f && v.x < 0.85f && v.y > 0.15f && v.y < 0.85f;
  }
};

TEST(ChaseCamera, FramesThePairAndTurnsIntoABendBeforeTheBodiesDo) {
  // 80 m north, then a bend of 40 m radius to the east.
  PairScene s(BendPath({0, 0, 0}, 80, 40, 80, 2));
  float yawBefore = 0;
  // Driving north at 20 m/s with the bodies still facing north.
  for (float z = 0; z <= 80; z += 20.0f / 60) {
    s.Place({0, 0.6f, z}, 0);
    s.engine.Step();
    ASSERT_TRUE(s.InView(*s.me)) << "at " << z;
    ASSERT_TRUE(s.InView(*s.partner)) << "at " << z;
    if (z < 40) yawBefore = std::max(yawBefore, std::abs(s.Yaw()));
  }
  EXPECT_LT(yawBefore, 0.5f);  // straight road: straight behind
  // At the bend the bodies still face north, but the view already looks into it.
  EXPECT_GT(s.Yaw(), 3.0f);
  // Between the two bodies, a little toward the partner: both the same way off the middle.
  const Vec3 a = s.view->WorldToViewportPoint(s.me->transform().Position());
  const Vec3 b = s.view->WorldToViewportPoint(s.partner->transform().Position());
  EXPECT_LT(a.x, 0.5f);
  EXPECT_GT(b.x, 0.5f);
}

TEST(ChaseCamera, LetsAFallenPartnerGoSmoothlyAndSnapsWhenThePairIsPutBack) {
  PairScene s(StraightPath({0, 0, 0}, {0, 0, 1}, 600));
  Vec3 last{};
  float jump = 0;
  float z = 100;
  for (int f = 0; f < 600; ++f, z += 20.0f / 60) {
    s.Place({0, 0.6f, z}, 0);
    // After 3 s the partner leaves the road and drops away to the ground.
    if (f >= 180) {
      Vec3 p = s.partner->transform().Position();
      const float t = static_cast<float>(f - 180) / 60;
      s.partner->transform().SetPosition({p.x + 2 * t, 0.6f - 4.9f * t * t, p.z});
    }
    s.engine.Step();
    const Vec3 c = s.rig->transform().Position();
    if (f > 0) jump = std::max(jump, (c - last).Length() - 20.0f / 60);
    last = c;
  }
  EXPECT_LT(jump, 0.25f);  // no lurch as the partner is let go
  // Framed on the player's body alone: straight behind it and level with the road above.
  const Vec3 me = s.me->transform().Position();
  EXPECT_NEAR(last.x, me.x, 0.3f);
  EXPECT_GT(last.y, me.y + 4);
  EXPECT_NEAR(me.z - last.z, 12, 0.5f);

  // A continue puts both back 300 m earlier: the next frame shows them from behind, no sweep.
  s.Place({0, 0.6f, 50}, 0);
  s.engine.Step();
  const Vec3 c = s.rig->transform().Position();
  EXPECT_NEAR(c.z, 50 - 12, 0.5f);
  EXPECT_TRUE(s.InView(*s.me));
  EXPECT_TRUE(s.InView(*s.partner));
}

}  // namespace
}  // namespace tethered
