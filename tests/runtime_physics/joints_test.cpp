// Joints: holding at the anchor, breaking under load once settled, and the load they read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "tests/runtime_physics/physics_fixture.h"

namespace tethered {
namespace {

using testing::PhysicsTest;

TEST_F(PhysicsTest, JointHoldsItsBodyAtTheAnchor) {
  Rigidbody& top = Box("Top", {0, 10, 0});
  top.SetKinematic(true);
  Rigidbody& bob = Box("Bob", {0, 8, 0}, 5);
  auto& j = bob.gameObject().AddComponent<Joint>();
  j.connectedBody = top.refAs<Rigidbody>();
  j.anchor = {0, 1, 0};
  j.angularLowerLimit = {1, 1, 1};  // free rotation: a pendulum
  j.angularUpperLimit = {-1, -1, -1};
  bob.SetVelocity({4, 0, 0});
  float worst = 0;
  for (int i = 0; i < 180; ++i) {
    engine.Step();
    Vec3 end = bob.transform().TransformPoint({0, 1, 0});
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
    EXPECT_EQ(b.joint, &weak);
  });
  Run(0.45);  // still settling: joints do not break yet
  EXPECT_NE(bob.gameObject().GetComponent<Joint>(), nullptr);
  EXPECT_NEAR(bob.transform().Position().y, 5, 0.02f);
  int frames = 0;
  while (Physics::BrokenJointCount(engine) == 0 && frames < 120) {
    engine.Step();
    ++frames;
  }
  EXPECT_EQ(Physics::BrokenJointCount(engine), 1);
  EXPECT_EQ(broken, std::vector<std::string>{"Hanging"});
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
  const float masses[] = {5, 20, 60};
  std::vector<Joint*> joints;
  for (size_t i = 0; i < std::size(masses); ++i) {
    Rigidbody& bob = Box("Bob" + std::to_string(i), {4.0f * i, 5, 0}, masses[i]);
    auto& j = bob.gameObject().AddComponent<Joint>();  // to the world, above it
    j.anchor = {0, 0.5f, 0};
    joints.push_back(&j);
  }
  EXPECT_EQ(joints[0]->CurrentForce(), 0);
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

}  // namespace
}  // namespace tethered
