// Contact and trigger moments, the layers that keep pairs apart, and destroying from a moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "tests/runtime_physics/physics_fixture.h"

namespace tethered {
namespace {

using testing::PhysicsTest;
using testing::Recorder;

// Checks which moments reach which object when bodies cross triggers, skip ignored layers or
// destroy themselves on landing. Recorders sit on the objects under test and keep tags for solid
// contacts and object names for triggers, so a wrong kind, a repeat or a wrong partner shows up as
// a list mismatch. Layers, triggers and listeners are set before time runs, and the lists are read
// afterwards.
TEST_F(PhysicsTest, BodyDrivenThroughTriggerReportsOneEnterOnBothSides) {
  GameObject& zone = engine.CreateObject("Zone");
  zone.transform().SetPosition({0, 0, 10});
  auto& box = zone.AddComponent<BoxCollider>();
  box.isTrigger = true;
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
  // The recorder sits on the body's object while the trigger is on its child, so the sled must
  // hear of moments from a child collider. The gate is told the collider's own object, "Sensor",
  // not "Sled".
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

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOther) {
  Ground();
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
  // Both boxes end at the same spot, centre 0.5, overlapping; resting on `lower` would have left
  // this one at 1.5.
  EXPECT_NEAR(upper.transform().Position().y, 0.5f, 0.05f);    // fell through `lower`
  EXPECT_NEAR(stacked.transform().Position().y, 1.5f, 0.05f);  // layer 0 still holds it
  EXPECT_EQ(rec.collisionTags, std::vector<std::string>{"Ground"});
  // The pair was ignored as (3, 4) and is asked for as (4, 3), so the rule must hold in either
  // order.
  EXPECT_FALSE(Physics::LayersCollide(engine, 4, 3));
  EXPECT_TRUE(Physics::LayersCollide(engine, 4, 0));
  (void)other;
}

// Destroys its own object from inside the contact moment.
class SelfDestruct : public Component {
 public:
  int hits = 0;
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
    // Spaced 2 apart, the unit boxes do not touch each other, and the rising start heights make
    // them land at different times.
    Rigidbody& rb = Box("Bomb" + std::to_string(i), {i * 2.0f, 1 + i * 0.5f, 0});
    bombs.push_back(&rb.gameObject().AddComponent<SelfDestruct>());
  }
  // Taken before the run because the raw pointers in `bombs` must not be followed once the objects
  // are destroyed; the Ref can still be asked whether its object lives.
  Ref<GameObject> first = bombs[0]->gameObject().ref();
  Run(3);
  EXPECT_FALSE(first.alive());
  EXPECT_EQ(groundRec.collisionTags.size(), 4u);
  RaycastHit hit;
  // The ray goes down where the first bomb landed, so a collider left behind would be hit before
  // the ground.
  EXPECT_TRUE(Physics::Raycast(engine, {0, 5, 0}, {0, -1, 0}, 10, &hit));
  EXPECT_EQ(hit.gameObject()->Tag(), "Ground");
}

}  // namespace
}  // namespace tethered
