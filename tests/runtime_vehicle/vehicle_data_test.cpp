// Vehicles defined by data: the wheel layout and the curves.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/vehicle.h"

namespace tethered {
namespace {

// Checks a default-built vehicle design's wheel layout, then its engine force and steering limit
// as lookups by speed, with no engine or scene.
TEST(VehicleDesign, DefaultLayoutIsFourWheelsRearDriveFrontSteer) {
  VehicleDesign s;
  auto w = s.Wheels();
  ASSERT_EQ(w.size(), 4u);
  int steered = 0, driven = 0;
  for (auto& x : w) {
    steered += x.steered;
    driven += x.driven;
    EXPECT_EQ(x.steered, x.position.z > 0);
    EXPECT_EQ(x.driven, x.position.z < 0);
    EXPECT_NEAR(std::fabs(x.position.x), s.trackWidth / 2, 1e-6f);
  }
  EXPECT_EQ(steered, 2);
  EXPECT_EQ(driven, 2);
}

// At 50 km/h, halfway between the two points, the force is 4000 - 2000 / 2 = 3000, and -50 gives
// the same, so direction is ignored. Past the last point the value holds (2000 at 110), until the
// top speed itself, 120, cuts it to 0.
TEST(VehicleDesign, CurvesInterpolateAndStopAtTopSpeed) {
  VehicleDesign s;
  s.engineCurve = {{0, 4000}, {100, 2000}};
  s.topSpeedKmh = 120;
  EXPECT_EQ(s.EngineForceAt(0), 4000);
  EXPECT_EQ(s.EngineForceAt(50), 3000);
  EXPECT_EQ(s.EngineForceAt(-50), 3000);
  EXPECT_EQ(s.EngineForceAt(110), 2000);
  EXPECT_EQ(s.EngineForceAt(120), 0);
  EXPECT_EQ(s.SteerLimitAt(0), s.steerAngleLowSpeed);
  EXPECT_EQ(s.SteerLimitAt(500), s.steerAngleHighSpeed);
  EXPECT_GT(s.SteerLimitAt(50), s.steerAngleHighSpeed);
  EXPECT_LT(s.SteerLimitAt(50), s.steerAngleLowSpeed);
}

}  // namespace
}  // namespace tethered
