// Bodies, colliders, contacts, triggers, layers, queries and the fixed step, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Writes down every contact moment its object receives.
class Recorder : public Component {
 public:
  std::vector<std::string> collisionTags;  // the other object's tag
  std::vector<std::string> triggerNames;   // the other collider's object name
  // Filled together with collisionTags, so the same index in both describes the same contact.
  std::vector<Collision> collisions;
  // The tag is stored as a string of its own, so that list can be read even after the other object
  // has been destroyed.
  void OnCollisionEnter(const Collision& c) override {
    collisionTags.push_back(c.gameObject->Tag());
    collisions.push_back(c);
  }
  // Takes the name from the collider's own object. For a trigger on a child of a body this gives
  // the child's name, not the body's.
  void OnTriggerEnter(Collider& other) override {
    triggerNames.push_back(other.gameObject().Name());
  }
  bool WantsUpdate() const override { return false; }
};

// gtest builds a new fixture for each test, so bodies, ignored layers, time scale and joint
// listeners set in one engine do not carry over to the next test.
class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { engine.log().SetEcho(false); }

  // Both variants put the walkable surface at y 0, so expected heights hold for either. The tag is
  // "Ground" while the object is named "GroundPlane", which keeps tag checks and name checks
  // apart.
  GameObject& Ground(bool mesh = false) {
    GameObject& g = engine.CreateObject("GroundPlane");
    g.SetTag("Ground");
    if (mesh) {
      auto& m = g.AddComponent<MeshCollider>();
      m.vertices = {{-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}, {50, 0, 50}};
      // The index order makes both triangles face up: for 0, 2, 1 the edges (0,0,100) and
      // (100,0,0) have a cross product along +y. Swapping two indices would turn a face downwards.
      m.indices = {0, 2, 1, 1, 2, 3};
    } else {
      // The box is 2 high, so a centre at -1 puts its top at 0, level with the mesh.
      g.transform().SetPosition({0, -1, 0});
      g.AddComponent<BoxCollider>().size = {100, 2, 100};
    }
    return g;
  }

  // Makes a dynamic body with a default box, which rests with its centre 0.5 above a surface. It
  // returns the Rigidbody, from which tests reach the object and transform; no tag is set, so
  // contact checks by tag need one added.
  Rigidbody& Box(const std::string& name, Vec3 at, float mass = 1) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& rb = o.AddComponent<Rigidbody>();
    rb.SetMass(mass);
    o.AddComponent<BoxCollider>();
    return rb;
  }

  void Run(double seconds) { engine.RunFor(seconds); }

  RuntimeEngine engine;
};

enum class Shape { Box, Sphere, Capsule, Hull };

// One row of the drop test. A negative restHeight skips the exact height check and leaves just a
// lower bound: -1 would require no more than y above -1.05.
struct DropCase {
  Shape shape;
  bool meshGround;
  float restHeight;  // of the object's origin; < 0 when it depends on how it lands
};

class DropTest : public PhysicsTest, public ::testing::WithParamInterface<DropCase> {};

// Builds the ground and the shape from the row, lets it fall for four seconds, then checks the
// contact from both sides and that the body has come to rest.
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
      // The table expects a rest height of 0.3, the radius, which fits a capsule lying down;
      // upright it would be 1.5 / 2 = 0.75.
      cap.direction = 0;
      cap.radius = 0.3f;
      cap.height = 1.5f;
      break;
    }
    case Shape::Hull:
      o.AddComponent<ConvexHullCollider>().points = {
          {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0, 1, 0}};
      break;
  }
  // Added before time runs, so the first touch cannot be missed.
  auto& rec = o.AddComponent<Recorder>();
  Run(4);
  EXPECT_EQ(rec.collisionTags, std::vector<std::string>{"Ground"});
  EXPECT_EQ(groundRec.collisionTags, std::vector<std::string>{"Crate"});
  // Stops the test here if the count is wrong, as the lines below index the first entry.
  ASSERT_EQ(rec.collisions.size(), 1u);
  EXPECT_EQ(rec.collisions[0].collider, ground.GetComponent<Collider>());
  // The ground has a collider but no Rigidbody, so the contact must carry a null body that
  // handlers need to allow for.
  EXPECT_EQ(rec.collisions[0].rigidbody, nullptr);
  EXPECT_GT(rec.collisions[0].relativeVelocity.y, 5.0f);  // the ground rushes up at it
  EXPECT_NEAR(rec.collisions[0].point.y, 0, 0.05f);
  Rigidbody* rb = o.GetComponent<Rigidbody>();
  EXPECT_LT(rb->Velocity().Length(), 0.05f);
  if (c.restHeight >= 0) {
    EXPECT_NEAR(o.transform().Position().y, c.restHeight, 0.03f);
  }
  EXPECT_GT(o.transform().Position().y, c.restHeight - 0.05f);
}

// The names are looked up by enum value, so their order must follow Shape. The ground suffix keeps
// Box on mesh and Box on box distinct, as gtest requires of parameter names.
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

TEST_F(PhysicsTest, BodyDrivenThroughTriggerReportsOneEnterOnBothSides) {
  GameObject& zone = engine.CreateObject("Zone");
  zone.transform().SetPosition({0, 0, 10});
  auto& box = zone.AddComponent<BoxCollider>();
  box.isTrigger = true;
  // The zone spans z 9 to 11. The mover's front face is 0.5 ahead of its centre, so at 5 m/s it
  // enters at z 8.5 after about 1.7 seconds and ends near z 25.
  box.size = {4, 4, 2};
  auto& zoneRec = zone.AddComponent<Recorder>();
  Rigidbody& rb = Box("Mover", {0, 0, 0});
  rb.SetUseGravity(false);
  rb.SetVelocity({0, 0, 5});
  auto& rec = rb.gameObject().AddComponent<Recorder>();
  Run(5);
  EXPECT_EQ(rec.triggerNames, std::vector<std::string>{"Zone"});
  EXPECT_EQ(zoneRec.triggerNames, std::vector<std::string>{"Mover"});
  EXPECT_TRUE(rec.collisionTags.empty());
  EXPECT_GT(rb.transform().Position().z, 20);  // went straight through
  EXPECT_NEAR(rb.Velocity().z, 5, 1e-3f);
}

TEST_F(PhysicsTest, TriggerOnABodyRidesWithItAndFiresOnce) {
  GameObject& gate = engine.CreateObject("Gate");
  gate.transform().SetPosition({0, 1, 10});
  // The gate is solid and has no body. It still must report a trigger moment and no collision,
  // because the other side is a trigger.
  gate.AddComponent<BoxCollider>().size = {4, 4, 0.5f};
  auto& gateRec = gate.AddComponent<Recorder>();
  GameObject& sled = engine.CreateObject("Sled");
  sled.transform().SetPosition({0, 1, 0});
  auto& rb = sled.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  GameObject& sensor = engine.CreateObject("Sensor", &sled);
  sensor.transform().SetLocalPosition({0, 0.5f, 0});
  auto& s = sensor.AddComponent<SphereCollider>();
  s.isTrigger = true;
  s.radius = 0.3f;
  // Listens on the sled, which has no collider of its own; the moment comes up from the child
  // sensor to the object holding the body.
  auto& rec = sled.AddComponent<Recorder>();
  rb.SetVelocity({0, 0, 6});
  Run(4);
  EXPECT_EQ(rec.triggerNames, std::vector<std::string>{"Gate"});
  EXPECT_EQ(gateRec.triggerNames, std::vector<std::string>{"Sensor"});
  EXPECT_TRUE(rec.collisionTags.empty());
  EXPECT_EQ(s.AttachedRigidbody(), &rb);
  EXPECT_GT(sled.transform().Position().z, 20);
  EXPECT_NEAR(sensor.transform().Position().z, sled.transform().Position().z, 1e-4f);
}

// Checks the step count against scaled time: none while frozen, half rate at scale 0.5, and a cap
// of five steps in one frame.
TEST_F(PhysicsTest, TimeScaleZeroFreezesAndSlowFramesCatchUpAtMostFiveSteps) {
  Rigidbody& rb = Box("Faller", {0, 50, 0});
  Run(0.5);
  const Vec3 before = rb.transform().Position();
  // Later counts are compared with this one, so the steps already run do not matter.
  const uint64_t steps = Physics::StepCount(engine);
  engine.SetTimeScale(0);
  Run(2);
  EXPECT_EQ(rb.transform().Position(), before);
  EXPECT_EQ(Physics::StepCount(engine), steps);
  engine.SetTimeScale(0.5);
  Run(1);
  // One second at half scale is 0.5 seconds of physics, or 30 steps of 1/60.
  EXPECT_EQ(Physics::StepCount(engine), steps + 30);
  engine.SetTimeScale(1);
  engine.Step(1.0);  // one very slow frame
  // The one-second frame is worth 60 steps, but just five run.
  EXPECT_EQ(Physics::StepCount(engine), steps + 35);
  engine.Step(1.0 / 60);
  // A normal frame adds a single step, so the 55 steps cut from the slow frame are dropped and not
  // carried over as a backlog.
  EXPECT_EQ(Physics::StepCount(engine), steps + 36);
  EXPECT_LT(rb.transform().Position().y, before.y);
}

TEST_F(PhysicsTest, SettingThePlacementMovesTheBodyAndKeepsItsVelocity) {
  Rigidbody& rb = Box("Drifter", {0, 5, 0});
  rb.SetUseGravity(false);
  rb.SetVelocity({3, 0, 0});
  Run(1);
  EXPECT_NEAR(rb.transform().Position().x, 3, 0.02f);
  rb.transform().SetPosition({-20, 5, 7});
  engine.Step();
  // Shows the jump and the motion in the same step: -20 plus 3/60 is -19.95. A body that ignored
  // the new placement would be near 3.05.
  EXPECT_NEAR(rb.transform().Position().x, -20 + 3.0f / 60, 1e-3f);
  EXPECT_NEAR(rb.transform().Position().z, 7, 1e-4f);
  EXPECT_NEAR(rb.Velocity().x, 3, 1e-4f);
  EXPECT_NEAR(rb.WorldCenterOfMass().x, rb.transform().Position().x, 1e-4f);
}

// The child has its own body but is moved through its parent. Its world position must gain the
// parent's 30 moves of 0.1, so x ends at 3 and y keeps the local offset of 5.
TEST_F(PhysicsTest, ChildBodyFollowsAParentMovedByGameCode) {
  GameObject& carrier = engine.CreateObject("Carrier");
  GameObject& passenger = engine.CreateObject("Passenger", &carrier);
  passenger.transform().SetLocalPosition({0, 5, 0});
  auto& rb = passenger.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  passenger.AddComponent<BoxCollider>();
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
  // Puts the held box on the ground's level and in line with the pushed one, then 90 moves of 0.05
  // bring it to z 4.5, past the other box's start at 3.
  held.transform().SetPosition({5, 0.5f, 0});
  for (int i = 0; i < 90; ++i) {
    held.transform().Translate({0, 0, 0.05f}, Space::World);
    engine.Step();
  }
  EXPECT_NEAR(held.transform().Position().z, 4.5f, 1e-3f);
  EXPECT_GT(pushed.transform().Position().z, 4.9f);

  floating.SetUseGravity(true);
  held.SetKinematic(false);
  // Moved aside to x -5 so that it falls clear of the other two boxes. A drop of 4.5 takes just
  // under a second, which the two-second run covers.
  held.transform().SetPosition({-5, 5, 0});
  Run(2);
  EXPECT_NEAR(floating.transform().Position().y, 0.5f, 0.03f);
  EXPECT_NEAR(held.transform().Position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, PlacementSetJustBeforeASwitchIsKept) {
  Rigidbody& rb = Box("Switched", {0, 20, 0});
  Run(0.5);
  rb.transform().SetPosition({10, 5, 0});
  rb.SetKinematic(true);
  Run(0.5);
  // Exact equality: while kinematic the body may not fall or write a slightly different pose back
  // to the transform.
  EXPECT_EQ(rb.transform().Position(), (Vec3{10, 5, 0}));
  EXPECT_NEAR(rb.WorldCenterOfMass().x, 10, 1e-4f);
  rb.transform().SetPosition({20, 5, 0});
  rb.SetKinematic(false);
  engine.Step();
  EXPECT_NEAR(rb.transform().Position().x, 20, 1e-4f);
  // The tolerance separates a fresh fall from a resumed one. One step from rest covers about
  // 0.003, while the old speed of about 4.9 m/s would cover 0.08.
  EXPECT_NEAR(rb.transform().Position().y, 5, 0.01f);
  EXPECT_LT(rb.transform().Position().y, 5);  // falling again, from rest
}

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOther) {
  Ground();
  // Layers 3 and 4 stop colliding with each other but still meet the ground and layer 0, which the
  // second pair of boxes proves.
  Physics::IgnoreLayerCollision(engine, 3, 4);
  Rigidbody& lower = Box("Lower", {0, 0.5f, 0});
  lower.gameObject().SetLayer(3);
  Rigidbody& upper = Box("Upper", {0, 3, 0});
  upper.gameObject().SetLayer(4);
  Rigidbody& other = Box("Other", {3, 0.5f, 0});
  Rigidbody& stacked = Box("Stacked", {3, 3, 0});
  stacked.gameObject().SetLayer(4);
  auto& rec = upper.gameObject().AddComponent<Recorder>();
  Run(3);
  EXPECT_NEAR(upper.transform().Position().y, 0.5f, 0.05f);    // fell through `lower`
  EXPECT_NEAR(stacked.transform().Position().y, 1.5f, 0.05f);  // layer 0 still holds it
  // Contact with `lower` would add an entry without this tag, so the list also shows that the
  // ignored pair reported nothing.
  EXPECT_EQ(rec.collisionTags, std::vector<std::string>{"Ground"});
  EXPECT_FALSE(Physics::LayersCollide(engine, 4, 3));
  EXPECT_TRUE(Physics::LayersCollide(engine, 4, 0));
  (void)other;
}

// Sends the same downward ray through a trigger, a kinematic crate and the ground, and changes the
// query to pick which of them answers.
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
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.gameObject(), &crate.gameObject());
  EXPECT_EQ(hit.rigidbody, &crate);
  // The crate's top is at 2 + 0.5 = 2.5, so the ray from 10 travels 7.5. The fog, with its top at
  // 4.5, is nearer but is skipped by the default query.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);

  RaycastQuery q;
  q.hitTriggers = true;
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Name(), "Fog");

  // Resets the query first, as a leftover hitTriggers would let the fog answer again.
  q = {};
  q.staticOnly = true;
  // The crate is kinematic and does not move, yet it has a Rigidbody, so staticOnly passes over it
  // and the ray reaches the ground at distance 10.
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
  EXPECT_NEAR(hit.distance, 10, 1e-3f);

  q = {};
  q.layerMask = kAllLayers & ~LayerBit(5);
  ASSERT_TRUE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 100, &hit, q));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
  EXPECT_FALSE(Physics::Raycast(engine, {0, 10, 0}, {0, 1, 0}, 100, &hit));
  // With the crate's layer masked out the ground is the next target, 10 away, so a reach of 5
  // finds nothing.
  EXPECT_FALSE(Physics::Raycast(engine, {0, 10, 0}, {0, -1, 0}, 5, &hit, q));

  ASSERT_TRUE(Physics::SphereCast(engine, {0, 10, 0}, 0.5f, {0, -1, 0}, 100, &hit));
  EXPECT_EQ(hit.rigidbody, &crate);
  // The distance is how far the sphere's centre travels: it stops at 2.5 + 0.5 = 3, which is 7
  // below the start.
  EXPECT_NEAR(hit.distance, 7.0f, 0.02f);
}

// The road runs from z 0 to 600 with its top at y 0. Probes near both ends and between them must
// hit that height within 1e-4, so precision lost on a long, thin shape would show.
TEST_F(PhysicsTest, LongThinBoxesAreHitExactlyAlongTheirLength) {
  GameObject& road = engine.CreateObject("LongRoad");
  road.transform().SetPosition({0, -0.5f, 300});
  road.AddComponent<BoxCollider>().size = {12, 1, 600};
  engine.Step();
  for (float z : {1.0f, 100.0f, 140.0f, 299.0f, 450.0f, 599.0f}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(engine, {3.3f, 1, z}, {0, -1, 0}, 2, &hit)) << z;
    EXPECT_NEAR(hit.point.y, 0, 1e-4f) << z;
  }
}

TEST_F(PhysicsTest, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  Rigidbody& rb = Box("Blinker", {0, 0, 0});
  rb.SetKinematic(true);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  rb.gameObject().SetActive(false);
  // The queries run with no engine step between, so both deactivation and return have to be
  // visible immediately.
  EXPECT_FALSE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  rb.gameObject().SetActive(true);
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  // Disables just the collider while object and body stay active; that alone must take the shape
  // out of queries.
  rb.gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
}

// Destroys its own object from inside the contact moment.
class SelfDestruct : public Component {
 public:
  int hits = 0;
  // Asks for destruction while the contact is still being reported, which is why the test also
  // checks that the ground's side of the same contact arrives.
  void OnCollisionEnter(const Collision&) override {
    ++hits;
    engine().Destroy(gameObject());
  }
  bool WantsUpdate() const override { return false; }
};

TEST_F(PhysicsTest, DestroyingFromAContactMomentIsSafe) {
  auto& groundRec = Ground().AddComponent<Recorder>();
  std::vector<SelfDestruct*> bombs;
  for (int i = 0; i < 4; ++i) {
    // The boxes sit 2 apart, so they miss each other, and start at 1, 1.5, 2 and 2.5, so they land
    // one after another.
    Rigidbody& rb = Box("Bomb" + std::to_string(i), {i * 2.0f, 1 + i * 0.5f, 0});
    bombs.push_back(&rb.gameObject().AddComponent<SelfDestruct>());
  }
  Ref<GameObject> first = bombs[0]->gameObject().ref();
  Run(3);
  EXPECT_FALSE(first.alive());
  // Four entries mean that the ground heard of each landing although the other object was
  // destroying itself.
  EXPECT_EQ(groundRec.collisionTags.size(), 4u);
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
}

TEST_F(PhysicsTest, JointHoldsItsBodyAtTheAnchor) {
  Rigidbody& top = Box("Top", {0, 10, 0});
  top.SetKinematic(true);
  Rigidbody& bob = Box("Bob", {0, 8, 0}, 5);
  auto& j = bob.gameObject().AddComponent<Joint>();
  j.connectedBody = top.refAs<Rigidbody>();
  // Local to the bob, so the joint sits at 8 + 1 = 9 in the world, halfway between the two bodies.
  j.anchor = {0, 1, 0};
  j.angularLowerLimit = {1, 1, 1};  // free rotation: a pendulum
  j.angularUpperLimit = {-1, -1, -1};
  bob.SetVelocity({4, 0, 0});
  float worst = 0;
  for (int i = 0; i < 180; ++i) {
    engine.Step();
    Vec3 end = bob.transform().TransformPoint({0, 1, 0});
    // Keeps the largest gap over 180 steps, so a brief slip in mid-swing fails the test even if
    // the joint recovers.
    worst = std::max(worst, (end - Vec3{0, 9, 0}).Length());
  }
  EXPECT_LT(worst, 0.02f);
  EXPECT_TRUE(j.InWorld());
  EXPECT_GT(std::fabs(bob.transform().Position().x), 0.1f);  // it swung
}

TEST_F(PhysicsTest, OverloadedJointBreaksIsRemovedAndReported) {
  Ground();
  Rigidbody& bob = Box("Hanging", {0, 5, 0}, 20);
  auto& weak = bob.gameObject().AddComponent<Joint>();  // to the world, above it
  weak.anchor = {0, 0.5f, 0};
  // 20 kg times 9.81 is 196 N, above this limit, while the sturdy joint carries the same load with
  // a limit of 2000.
  weak.breakForce = 150;  // newtons; the body weighs about 196
  GameObject& other = engine.CreateObject("Sturdy");
  other.transform().SetPosition({3, 5, 0});
  auto& orb = other.AddComponent<Rigidbody>();
  orb.SetMass(20);
  other.AddComponent<BoxCollider>();
  auto& strong = other.AddComponent<Joint>();
  strong.anchor = {0, 0.5f, 0};
  strong.breakForce = 2000;

  std::vector<std::string> broken;
  Physics::AddJointBreakListener(engine, [&](const JointBreak& b) {
    broken.push_back(b.gameObject->Name());
    // Compares addresses alone. The listener holds references to locals of this test, so the
    // engine must not be stepped after they go out of scope.
    EXPECT_EQ(b.joint, &weak);
  });
  Run(0.45);  // still settling: joints do not break yet
  EXPECT_NE(bob.gameObject().GetComponent<Joint>(), nullptr);
  EXPECT_NEAR(bob.transform().Position().y, 5, 0.02f);
  int frames = 0;
  // The cap of 120 frames turns a joint that never breaks into a failed check instead of an
  // endless loop.
  while (Physics::BrokenJointCount(engine) == 0 && frames < 120) {
    engine.Step();
    ++frames;
  }
  EXPECT_EQ(Physics::BrokenJointCount(engine), 1);
  EXPECT_EQ(broken, std::vector<std::string>{"Hanging"});
  // `weak` must not be used from here on, because it refers to the removed component.
  engine.Step();  // the component is gone by the next frame
  EXPECT_EQ(bob.gameObject().GetComponent<Joint>(), nullptr);
  EXPECT_NE(other.GetComponent<Joint>(), nullptr);
  Run(2);
  EXPECT_NEAR(bob.transform().Position().y, 0.5f, 0.05f);  // fell once free
  EXPECT_NEAR(other.transform().Position().y, 5, 0.02f);
  EXPECT_EQ(Physics::BrokenJointCount(engine), 1);
}

// A body hanging still loads its joint with its own weight, step after step, whatever it
// weighs; a joint not yet in the world carries nothing.
TEST_F(PhysicsTest, JointForceReadsTheLoadItCarries) {
  // The loads expected are about 49, 196 and 589 N. The allowance is 3 percent of each, so light
  // and heavy bodies are held to the same relative accuracy.
  const float masses[] = {5, 20, 60};
  std::vector<Joint*> joints;
  for (size_t i = 0; i < std::size(masses); ++i) {
    Rigidbody& bob = Box("Bob" + std::to_string(i), {4.0f * i, 5, 0}, masses[i]);
    auto& j = bob.gameObject().AddComponent<Joint>();  // to the world, above it
    j.anchor = {0, 0.5f, 0};
    joints.push_back(&j);
  }
  // Read before the first step, when the joint has not entered the world yet.
  EXPECT_EQ(joints[0]->CurrentForce(), 0);
  // Lets the joints settle for a second first; the readings then come one second apart, to catch a
  // load that drifts or builds up.
  Run(1);
  for (int second = 0; second < 3; ++second) {
    for (size_t i = 0; i < joints.size(); ++i) {
      SCOPED_TRACE(masses[i]);
      const float weight = masses[i] * 9.81f;
      EXPECT_NEAR(joints[i]->CurrentForce(), weight, weight * 0.03f);
    }
    Run(1);
  }
}

TEST_F(PhysicsTest, CompoundBodyFromChildColliders) {
  Ground();
  GameObject& cart = engine.CreateObject("Cart");
  cart.transform().SetPosition({0, 3, 0});
  // The body goes on the parent, which has no collider; the children's boxes supply its shape.
  cart.AddComponent<Rigidbody>().SetMass(10);
  for (float x : {-1.0f, 1.0f}) {
    GameObject& part = engine.CreateObject("Part", &cart);
    part.transform().SetLocalPosition({x, 0, 0});
    part.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  }
  auto& rec = cart.AddComponent<Recorder>();
  Run(3);
  EXPECT_NEAR(cart.transform().Position().y, 0.25f, 0.03f);
  // The parts are equal and sit at -1 and 1, so the cart should land flat and not drift sideways.
  EXPECT_NEAR(cart.transform().Position().x, 0, 0.02f);
  // Each part landed: both report, on the body's object, naming the ground.
  EXPECT_EQ(rec.collisionTags, (std::vector<std::string>{"Ground", "Ground"}));
  EXPECT_EQ(cart.Child(0)->GetComponent<Collider>()->AttachedRigidbody(),
            cart.GetComponent<Rigidbody>());
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// Pushes its body and notes the world's step count, once per fixed step.
class FixedPusher : public Component {
 public:
  Vec3 force{};
  std::vector<uint64_t> stepsSeen;
  // Notes the count before the step that will use the force. The force is added again on each
  // call, as the expected speed counts on one push per step.
  void FixedUpdate(double) override {
    stepsSeen.push_back(Physics::StepCount(engine()));
    gameObject().GetComponent<Rigidbody>()->AddForce(force);
  }
};

TEST_F(PhysicsTest, FixedUpdateRunsBeforeEveryStepAtThePhysicsRate) {
  Rigidbody& rb = Box("pushed", {0, 10, 0}, 2);
  rb.SetUseGravity(false);
  auto& pusher = rb.gameObject().AddComponent<FixedPusher>();
  pusher.force = {60, 0, 0};
  // This frame is used up by starting the component; the check for exactly 30 entries relies on it
  // adding none.
  engine.Step();  // Start
  const uint64_t first = Physics::StepCount(engine);
  // Frames twice as long as a step: two FixedUpdates a frame, each before its own step.
  for (int i = 0; i < 15; ++i) engine.Step(1.0 / 30);
  ASSERT_EQ(pusher.stepsSeen.size(), 30u);
  // Entry i must equal first + i. If both FixedUpdates ran ahead of the frame's two steps, the
  // counts would come in pairs, such as first, first, first + 2.
  for (size_t i = 0; i < pusher.stepsSeen.size(); ++i) EXPECT_EQ(pusher.stepsSeen[i], first + i);
  EXPECT_EQ(Physics::StepCount(engine), first + 30);
  // A force applied on every one of 30 steps: 30 N/kg for half a second.
  EXPECT_NEAR(rb.Velocity().x, 15.0f, 0.15f);
}

}  // namespace
}  // namespace tethered
