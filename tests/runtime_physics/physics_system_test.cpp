// The fixed step: paced by scaled time, caught up after slow frames, after FixedUpdate.
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics.h"
#include "tests/runtime_physics/physics_fixture.h"

namespace tethered {
namespace {

using testing::PhysicsTest;

TEST_F(PhysicsTest, TimeScaleZeroFreezesAndSlowFramesCatchUpAtMostFiveSteps) {
  Rigidbody& rb = Box("Faller", {0, 50, 0});
  Run(0.5);
  const Vec3 before = rb.transform().Position();
  const uint64_t steps = Physics::StepCount(engine);
  engine.SetTimeScale(0);
  Run(2);
  EXPECT_EQ(rb.transform().Position(), before);
  EXPECT_EQ(Physics::StepCount(engine), steps);
  engine.SetTimeScale(0.5);
  Run(1);
  EXPECT_EQ(Physics::StepCount(engine), steps + 30);
  engine.SetTimeScale(1);
  engine.Step(1.0);  // one very slow frame
  EXPECT_EQ(Physics::StepCount(engine), steps + 35);
  engine.Step(1.0 / 60);
  EXPECT_EQ(Physics::StepCount(engine), steps + 36);
  EXPECT_LT(rb.transform().Position().y, before.y);
}

// Pushes its body and notes the world's step count, once per fixed step.
class FixedPusher : public Component {
 public:
  Vec3 force{};
  std::vector<uint64_t> stepsSeen;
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
  engine.Step();  // Start
  const uint64_t first = Physics::StepCount(engine);
  // Frames twice as long as a step: two FixedUpdates a frame, each before its own step.
  for (int i = 0; i < 15; ++i) engine.Step(1.0 / 30);
  ASSERT_EQ(pusher.stepsSeen.size(), 30u);
  for (size_t i = 0; i < pusher.stepsSeen.size(); ++i) EXPECT_EQ(pusher.stepsSeen[i], first + i);
  EXPECT_EQ(Physics::StepCount(engine), first + 30);
  // A force applied on every one of 30 steps: 30 N/kg for half a second.
  EXPECT_NEAR(rb.Velocity().x, 15.0f, 0.15f);
}

}  // namespace
}  // namespace tethered
