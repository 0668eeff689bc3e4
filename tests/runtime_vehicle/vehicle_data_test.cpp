// Vehicles defined by data: the JSON reader, the wheel layout and the curves.
#include <gtest/gtest.h>

#include <string>

#include "platform/vehicle.h"

namespace tethered {
namespace {

TEST(VehicleDesign, ReadsFieldsAndKeepsDefaultsForTheRest) {
  VehicleDesign s;
  std::string error;
  ASSERT_TRUE(ParseVehicleDesign(R"({"name": "Truck", "mass": 2400, "size": [2.2, 1.8, 6],
      "engineCurve": [[80, 2000], [0, 6000]], "frontWheelDrive": true,
      "wheels": [{"position": [0, -0.5, 2], "steered": true}, {"position": [0, -0.5, -2]}]})",
                                 s, &error))
      << error;
  EXPECT_EQ(s.name, "Truck");
  EXPECT_EQ(s.mass, 2400);
  EXPECT_EQ(s.size, (Vec3{2.2f, 1.8f, 6}));
  EXPECT_EQ(s.topSpeedKmh, VehicleDesign{}.topSpeedKmh);
  ASSERT_EQ(s.engineCurve.size(), 2u);
  EXPECT_EQ(s.engineCurve[0].speedKmh, 0);  // sorted by speed
  EXPECT_EQ(s.EngineForceAt(40), 4000);
  ASSERT_EQ(s.Wheels().size(), 2u);
  EXPECT_TRUE(s.Wheels()[0].steered);
  EXPECT_FALSE(s.Wheels()[1].steered);
  EXPECT_EQ(s.Wheels()[1].radius, s.wheelRadius);
}

struct BadCase {
  const char* json;
  const char* fragment;  // expected in the message
};

class BadVehicleData : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadVehicleData, IsRefusedWithAMessageAndLeavesTheDesignAlone) {
  VehicleDesign s;
  s.name = "kept";
  std::string error;
  EXPECT_FALSE(ParseVehicleDesign(GetParam().json, s, &error));
  EXPECT_NE(error.find(GetParam().fragment), std::string::npos) << error;
  EXPECT_EQ(s.name, "kept");
  EXPECT_EQ(s.mass, VehicleDesign{}.mass);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadVehicleData,
                         ::testing::Values(BadCase{"not json", "not a JSON object"},
                                           BadCase{"[1, 2]", "not a JSON object"},
                                           BadCase{R"({"mass": "heavy"})", "\"mass\""},
                                           BadCase{R"({"mass": -3})", "\"mass\""},
                                           BadCase{R"({"size": [1, 2]})", "\"size\""},
                                           BadCase{R"({"engineCurve": [[0]]})", "engineCurve"},
                                           BadCase{R"({"wheels": [{"radius": 0.3}]})", "position"},
                                           BadCase{R"({"name": "x", "frontWheelDrive": 1})",
                                                   "frontWheelDrive"}));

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
