// Bodies and their colliders: shapes landing, placements set by game code, gravity and
// kinematic switches, objects leaving the world and compounds, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "tests/runtime_physics/physics_fixture.h"

namespace tethered {
namespace {

using testing::PhysicsTest;
using testing::Recorder;

// Drops bodies, moves them and switches their modes, then checks where they end up, with a new
// headless engine for each test. The parameterised drop turns a DropCase row into an object, runs
// four seconds, and reads both the Recorders' notes and the final pose. The other tests build a
// scene with the fixture's helpers, change a transform or a switch, and compare the result with a
// worked-out value. Placements written to a transform must reach the body by the next step, while
// raycasts must see activation changes with no step between.
enum class Shape { Box, Sphere, Capsule, Hull };

struct DropCase {
  Shape shape;
  bool meshGround;
  float restHeight;  // of the object's origin; < 0 when it depends on how it lands
};

class DropTest : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, OneCollisionEnterNamingGroundAndComesToRest) {
  const DropCase& c = GetParam();
  GameObject& ground = Ground(c.meshGround);
  auto& groundRec = ground.AddComponent<Recorder>();
  GameObject& o = engine.CreateObject("Dropped");
  o.SetTag("Crate");
  o.transform().SetPosition({0, 3, 0});
  o.AddComponent<Rigidbody>().SetMass(5);
  switch (c.shape) {
    case Shape::Box:
      o.AddComponent<BoxCollider>();
      break;
    case Shape::Sphere:
      o.AddComponent<SphereCollider>();
      break;
    case Shape::Capsule: {
      auto& cap = o.AddComponent<CapsuleCollider>();
      // The expected rest height equals the radius, 0.3, so with this direction the capsule must
      // lie on its side; standing up it would rest at half its height, 0.75.
      cap.direction = 0;
      cap.radius = 0.3f;
      cap.height = 1.5f;
      break;
    }
    case Shape::Hull:
      // The pyramid's base lies at local y 0, so its origin ends almost on the ground, hence a
      // rest height of 0.01 and not 0.5.
      o.AddComponent<ConvexHullCollider>().points = {
          {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0, 1, 0}};
      break;
  }
  auto& rec = o.AddComponent<Recorder>();
  Run(4);
  // Comparing the whole vector also catches a repeated enter, for example one caused by a bounce.
  EXPECT_EQ(rec.collisionTags, std::vector<std::string>{"Ground"});
  EXPECT_EQ(groundRec.collisionTags, std::vector<std::string>{"Crate"});
  ASSERT_EQ(rec.collisions.size(), 1u);
  EXPECT_EQ(rec.collisions[0].collider, ground.GetComponent<Collider>());
  EXPECT_EQ(rec.collisions[0].rigidbody, nullptr);
  // From y 3 to a rest height of 0.5 is a fall of 2.5, which gives about 7 m/s at 9.81 m/s². The
  // positive sign fixes the convention: the other side's velocity relative to this body.
  EXPECT_GT(rec.collisions[0].relativeVelocity.y, 5.0f);  // the ground rushes up at it
  EXPECT_NEAR(rec.collisions[0].point.y, 0, 0.05f);
  Rigidbody* rb = o.GetComponent<Rigidbody>();
  EXPECT_LT(rb->Velocity().Length(), 0.05f);
  if (c.restHeight >= 0) {
    EXPECT_NEAR(o.transform().Position().y, c.restHeight, 0.03f);
  }
  EXPECT_GT(o.transform().Position().y, c.restHeight - 0.05f);
}

// Builds the test name from the row, so {Sphere, true} becomes SphereOnMesh. The array is indexed
// by the enum value and must keep the order of Shape; two rows with the same shape and ground
// would clash, as gtest needs unique names.
std::string DropName(const ::testing::TestParamInfo<DropCase>& info) {
  const char* shapes[] = {"Box", "Sphere", "Capsule", "Hull"};
  return std::string(shapes[static_cast<int>(info.param.shape)]) +
         (info.param.meshGround ? "OnMesh" : "OnBox");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DropTest,
    ::testing::Values(DropCase{Shape::Box, false, 0.5f}, DropCase{Shape::Box, true, 0.5f},
                      DropCase{Shape::Sphere, false, 0.5f}, DropCase{Shape::Sphere, true, 0.5f},
                      DropCase{Shape::Capsule, false, 0.3f}, DropCase{Shape::Hull, true, 0.01f}),
    DropName);

TEST_F(PhysicsTest, SettingThePlacementMovesTheBodyAndKeepsItsVelocity) {
  Rigidbody& rb = Box("Drifter", {0, 5, 0});
  rb.SetUseGravity(false);
  rb.SetVelocity({3, 0, 0});
  Run(1);
  EXPECT_NEAR(rb.transform().Position().x, 3, 0.02f);
  rb.transform().SetPosition({-20, 5, 7});
  engine.Step();
  // One step follows the jump, so the kept velocity adds 3/60 = 0.05 and x should read -19.95.
  EXPECT_NEAR(rb.transform().Position().x, -20 + 3.0f / 60, 1e-3f);
  EXPECT_NEAR(rb.transform().Position().z, 7, 1e-4f);
  EXPECT_NEAR(rb.Velocity().x, 3, 1e-4f);
  EXPECT_NEAR(rb.WorldCenterOfMass().x, rb.transform().Position().x, 1e-4f);
}

TEST_F(PhysicsTest, ChildBodyFollowsAParentMovedByGameCode) {
  GameObject& carrier = engine.CreateObject("Carrier");
  GameObject& passenger = engine.CreateObject("Passenger", &carrier);
  passenger.transform().SetLocalPosition({0, 5, 0});
  auto& rb = passenger.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  passenger.AddComponent<BoxCollider>();
  // Steps the world before the parent moves, so the moves below must reach a body that is already
  // being simulated.
  Run(0.2);
  for (int i = 0; i < 30; ++i) {
    carrier.transform().Translate({0.1f, 0, 0}, Space::World);
    engine.Step();
  }
  EXPECT_NEAR(passenger.transform().Position().x, 3, 1e-3f);
  EXPECT_NEAR(passenger.transform().Position().y, 5, 1e-3f);
}

TEST_F(PhysicsTest, GravityAndKinematicSwitches) {
  Ground();
  Rigidbody& floating = Box("Floating", {0, 5, 0});
  floating.SetUseGravity(false);
  Rigidbody& held = Box("Held", {5, 5, 0});
  held.SetKinematic(true);
  Run(1);
  EXPECT_NEAR(floating.transform().Position().y, 5, 1e-4f);
  EXPECT_NEAR(held.transform().Position().y, 5, 1e-4f);

  // A kinematic body goes where its object is put and pushes a dynamic one aside.
  Rigidbody& pushed = Box("Pushed", {5, 0.5f, 3});
  held.transform().SetPosition({5, 0.5f, 0});
  for (int i = 0; i < 90; ++i) {
    held.transform().Translate({0, 0, 0.05f}, Space::World);
    engine.Step();
  }
  EXPECT_NEAR(held.transform().Position().z, 4.5f, 1e-3f);
  // The held box ends with its front face at z 5, so a box still straight ahead of it has its
  // centre near 5.5. The bound of 4.9 is looser, yet far from the start at 3.
  EXPECT_GT(pushed.transform().Position().z, 4.9f);

  floating.SetUseGravity(true);
  held.SetKinematic(false);
  held.transform().SetPosition({-5, 5, 0});
  Run(2);
  EXPECT_NEAR(floating.transform().Position().y, 0.5f, 0.03f);
  EXPECT_NEAR(held.transform().Position().y, 0.5f, 0.03f);
}

// The transform is written and the mode switched with no step between, in both directions. The new
// placement must win over the pose the body had from simulation.
TEST_F(PhysicsTest, PlacementSetJustBeforeASwitchIsKept) {
  Rigidbody& rb = Box("Switched", {0, 20, 0});
  Run(0.5);
  rb.transform().SetPosition({10, 5, 0});
  rb.SetKinematic(true);
  Run(0.5);
  EXPECT_EQ(rb.transform().Position(), (Vec3{10, 5, 0}));
  EXPECT_NEAR(rb.WorldCenterOfMass().x, 10, 1e-4f);
  rb.transform().SetPosition({20, 5, 0});
  rb.SetKinematic(false);
  engine.Step();
  EXPECT_NEAR(rb.transform().Position().x, 20, 1e-4f);
  // One step from rest falls about 9.81/3600 = 0.003. Had the speed of the earlier half-second
  // fall, about 4.9 m/s, survived, the drop would be near 0.08 and miss this tolerance.
  EXPECT_NEAR(rb.transform().Position().y, 5, 0.01f);
  EXPECT_LT(rb.transform().Position().y, 5);  // falling again, from rest
}

TEST_F(PhysicsTest, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  Rigidbody& rb = Box("Blinker", {0, 0, 0});
  rb.SetKinematic(true);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  rb.gameObject().SetActive(false);
  // No step runs between the switch and the query, so leaving the world must take effect at once.
  EXPECT_FALSE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  rb.gameObject().SetActive(true);
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  rb.gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
}

TEST_F(PhysicsTest, CompoundBodyFromChildColliders) {
  Ground();
  GameObject& cart = engine.CreateObject("Cart");
  cart.transform().SetPosition({0, 3, 0});
  cart.AddComponent<Rigidbody>().SetMass(10);
  for (float x : {-1.0f, 1.0f}) {
    GameObject& part = engine.CreateObject("Part", &cart);
    part.transform().SetLocalPosition({x, 0, 0});
    part.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  }
  auto& rec = cart.AddComponent<Recorder>();
  Run(3);
  // The parts are 0.5 high and centred on the cart's own height, so the cart rests at half of
  // that, 0.25.
  EXPECT_NEAR(cart.transform().Position().y, 0.25f, 0.03f);
  EXPECT_NEAR(cart.transform().Position().x, 0, 0.02f);
  // Each part landed: both report, on the body's object, naming the ground.
  EXPECT_EQ(rec.collisionTags, (std::vector<std::string>{"Ground", "Ground"}));
  EXPECT_EQ(cart.Child(0)->GetComponent<Collider>()->AttachedRigidbody(),
            cart.GetComponent<Rigidbody>());
}

}  // namespace
}  // namespace tethered
