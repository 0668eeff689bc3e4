// Rays and sphere sweeps: layers, triggers, static-only, and exact hits on long thin boxes.
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "tests/runtime_physics/physics_fixture.h"

namespace tethered {
namespace {

using testing::PhysicsTest;

// Casts rays and a swept sphere through small scenes and checks which object answers and how far
// away it is. Each scene is built first and stepped once before its first query. The first test
// stacks a trigger, a kinematic crate and the ground below one origin, then varies the query
// options so that different parts of the stack answer. The second probes a 600-unit box for
// precision.
TEST_F(PhysicsTest, RaycastsHonourLayersTriggersAndStaticOnly) {
  Ground();
  Rigidbody& crate = Box("Crate", {0, 2, 0});
  crate.SetKinematic(true);
  crate.gameObject().SetLayer(5);
  GameObject& fog = engine.CreateObject("Fog");
  fog.transform().SetPosition({0, 4, 0});
  fog.AddComponent<BoxCollider>().isTrigger = true;
  engine.Step();

  RaycastHit hit;
  // With default options the ray passes the trigger at y = 4 and stops on the crate's top: 10 -
  // 2.5 = 7.5.
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.gameObject(), &crate.gameObject());
  EXPECT_EQ(hit.rigidbody, &crate);
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);

  RaycastQuery q;
  q.hitTriggers = true;
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Name(), "Fog");

  q = {};
  q.staticOnly = true;
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
  EXPECT_NEAR(hit.distance, 10, 1e-3f);

  q = {};
  q.layerMask = kAllLayers & ~LayerBit(5);
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
  EXPECT_FALSE(Physics::Raycast(engine, {0, 10, 0}, {0, 1, 0}, 100, &hit));
  // A reach of 5 ends at y = 5, short of the ground 10 away.
  EXPECT_FALSE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 5, &hit, q));

  ASSERT_TRUE(Physics::SphereCast(engine, {0, 10, 0}, 0.5f, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.rigidbody, &crate);
  // The distance is how far the sphere's centre travels, so contact comes one radius early: 7.5 -
  // 0.5 = 7.0.
  EXPECT_NEAR(hit.distance, 7.0f, 0.02f);
}

TEST_F(PhysicsTest, LongThinBoxesAreHitExactlyAlongTheirLength) {
  GameObject& road = engine.CreateObject("LongRoad");
  road.transform().SetPosition({0, -0.5f, 300});
  road.AddComponent<BoxCollider>().size = {12, 1, 600};
  engine.Step();
  // The box spans z from 0 to 600, so the samples lie near both ends and in between. Its top is at
  // y = -0.5 + 0.5 = 0.
  for (float z : {1.0f, 100.0f, 140.0f, 299.0f, 450.0f, 599.0f}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(engine, {3.3f, 1, z}, {0, -1, 0}, 2, &hit)) << z;
    EXPECT_NEAR(hit.point.y, 0, 1e-4f) << z;
  }
}

}  // namespace
}  // namespace tethered
