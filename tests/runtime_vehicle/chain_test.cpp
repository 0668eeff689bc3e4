// The 12-link chain between two vehicles side by side: it holds while both keep the same
// speed, and breaks when one brakes hard while the other pulls.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"
#include "tests/runtime_vehicle/physics_test_scene.h"

namespace tethered {
namespace {

using namespace testscene;

// Builds two computer-driven vehicles 5 m apart on a straight road, chained together, and checks
// when the chain's joints give way. The constructor sets up the same running scene for each test,
// which then steps the engine and reads the broken-joint count, the links still holding and the
// distance between the vehicles.
class ChainTest : public ::testing::Test {
 protected:
  ChainTest() {
    engine.Get<Log>().SetEcho(false);
    SceneOptions o;
    o.roadPieces = 60;
    o.left = Driver::Computer;
    o.right = Driver::Computer;
    o.aiSpeed = 30;
    s = BuildPhysicsTestScene(engine, o);
  }

  // Centre to centre in all three axes, so one vehicle falling behind widens it as much as
  // drifting sideways; it starts at 5.
  float Gap() const {
    return (s.right->transform().Position() - s.left->transform().Position()).Length();
  }

  // Declared before the scene, whose raw pointers refer to objects this engine creates.
  RuntimeEngine engine;
  PhysicsTestScene s;
};

TEST_F(ChainTest, HoldsWhileBothDriveAtTheSameSpeed) {
  ASSERT_EQ(s.chain.links.size(), 12u);
  engine.Step();
  EXPECT_EQ(LinksHolding(s.chain), 12);
  for (Joint* j : s.chain.joints) EXPECT_TRUE(j->InWorld());
  for (int second = 0; second < 20; ++second) {
    engine.RunFor(1);
    ASSERT_EQ(Physics::BrokenJointCount(engine), 0) << "after " << second + 1 << " s";
  }
  EXPECT_EQ(LinksHolding(s.chain), 12);
  EXPECT_NEAR(s.left->CurrentSpeedKmh(), 30, 1.5f);
  EXPECT_NEAR(s.right->CurrentSpeedKmh(), 30, 1.5f);
  EXPECT_NEAR(Gap(), 5, 0.2f);
  // The road top is at 10 and a link's radius is 0.06, so a link lying flat on it would have its
  // centre near 10.06.
  for (GameObject* l : s.chain.links)  // hanging between them, off the road
    EXPECT_GT(l->transform().Position().y, 10.1f);
}

TEST_F(ChainTest, BreaksWhenOneBrakesHardWhileTheOtherPulls) {
  engine.RunFor(10);
  ASSERT_EQ(Physics::BrokenJointCount(engine), 0);
  s.left->gameObject().GetComponent<AIDriver>()->SetEnabled(false);
  s.right->gameObject().GetComponent<AIDriver>()->SetEnabled(false);
  s.left->SetInput({.gas = 0, .brake = 1});
  s.right->SetInput({.gas = 1, .brake = 0});
  double t = 0;
  // Stops at the first break, leaving t as the time it took; with no break the 3 s cap ends the
  // loop and both checks below fail.
  while (Physics::BrokenJointCount(engine) == 0 && t < 3) {
    engine.Step();
    t += 1.0 / 60;
  }
  EXPECT_GT(Physics::BrokenJointCount(engine), 0);
  EXPECT_LT(t, 2.0);
  engine.Step();
  // The chain has 13 joints: one on each link and a last one on the right vehicle, which
  // LinksHolding does not count.
  bool linkLostJoint = LinksHolding(s.chain) < 12 || !s.right->gameObject().GetComponent<Joint>();
  EXPECT_TRUE(linkLostJoint);
  engine.RunFor(2);
  EXPECT_GT(Gap(), 8);  // nothing holds them together any more
}

TEST_F(ChainTest, HoldsThroughAGentleSpeedDifference) {
  engine.RunFor(8);
  // Unchained, 4 km/h would open up to about 6.7 m in 6 s, so the chain has to drag the two
  // together without breaking.
  s.left->gameObject().GetComponent<AIDriver>()->maxSpeed = 26;  // about 13 % slower
  engine.RunFor(6);
  EXPECT_EQ(Physics::BrokenJointCount(engine), 0);
  EXPECT_EQ(LinksHolding(s.chain), 12);
}

}  // namespace
}  // namespace tethered
