// The on-screen driving controls as the vehicle system hears them: each finger on a control
// counts on its own.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

class DriveButtonTest : public ::testing::Test {
 protected:
  DriveButtonTest() { engine.Get<Log>().SetEcho(false); }
  DriveButton& Control(DriveKind kind) {
    auto& b = engine.CreateObject("Control").AddComponent<DriveButton>();
    b.kind = kind;
    return b;
  }
  static PointerEvent Finger(int id) { return PointerEvent{id, {0, 0}, nullptr}; }
  VehicleSystem& sys() { return VehicleSystem::Of(engine); }
  RuntimeEngine engine;
};

TEST_F(DriveButtonTest, ControlStaysHeldUntilItsLastFingerLifts) {
  DriveButton& gas = Control(DriveKind::Gas);
  gas.OnPointerDown(Finger(1));
  gas.OnPointerDown(Finger(2));
  gas.OnPointerUp(Finger(1));
  EXPECT_TRUE(gas.Pressed());
  EXPECT_EQ(sys().Gas(), 1);
  gas.OnPointerUp(Finger(7));  // a finger that never pressed it
  EXPECT_EQ(sys().Gas(), 1);
  gas.OnPointerUp(Finger(2));
  EXPECT_FALSE(gas.Pressed());
  EXPECT_EQ(sys().Gas(), 0);
  gas.OnPointerUp(Finger(2));  // a second release changes nothing
  EXPECT_EQ(sys().Gas(), 0);
}

TEST_F(DriveButtonTest, ControlsOfOneKindAddUpAndHidingOneReleasesOnlyIt) {
  DriveButton& left = Control(DriveKind::Left);
  DriveButton& otherLeft = Control(DriveKind::Left);
  DriveButton& right = Control(DriveKind::Right);
  left.OnPointerDown(Finger(1));
  otherLeft.OnPointerDown(Finger(2));
  left.gameObject().SetActive(false);
  EXPECT_FALSE(left.Pressed());
  EXPECT_EQ(sys().Steer(), -1);  // the other one still holds left
  right.OnPointerDown(Finger(3));
  EXPECT_EQ(sys().Steer(), 0);
  otherLeft.OnPointerUp(Finger(2));
  EXPECT_EQ(sys().Steer(), 1);
  left.OnPointerUp(Finger(1));  // its release after the hide counts for nothing
  EXPECT_EQ(sys().Steer(), 1);
}

}  // namespace
}  // namespace tethered
