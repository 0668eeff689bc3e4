// How the device's lean is read from one accelerometer reading, whichever way the screen is
// turned.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tilt.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

constexpr float kG = 9.81f;

TEST(ScreenLean, TheScreensRightSideDownIsPositiveInEveryTurnAndLeaningBackChangesNothing) {
  // A reading for the screen's right side `lean` degrees down, leaned back `back` degrees, in the
  // device's axes when the device is turned `turn` degrees counter-clockwise.
  auto reading = [](float lean, float back, int turn) {
    const float l = lean * kDegToRad, b = back * kDegToRad;
    const float sx = -std::sin(l) * kG, sy = std::cos(l) * std::cos(b) * kG,
                sz = std::cos(l) * std::sin(b) * kG;
    switch (turn) {
      case 90:
        return Vec3{sy, -sx, sz};
      case 180:
        return Vec3{-sx, -sy, sz};
      case 270:
        return Vec3{-sy, sx, sz};
      default:
        return Vec3{sx, sy, sz};
    }
  };
  for (int turn : {0, 90, 180, 270, -90, 450})
    for (float back : {0.f, 30.f, 70.f})
      for (float lean : {-35.f, -10.f, 0.f, 4.f, 20.f})
        EXPECT_NEAR(ScreenLeanDegrees(reading(lean, back, ((turn % 360) + 360) % 360), turn), lean,
                    0.01f)
            << "turn " << turn << ", back " << back << ", lean " << lean;
}

TEST(ScreenLean, AReadingWithoutADirectionLeansNowhere) {
  EXPECT_EQ(ScreenLeanDegrees({0, 0, 0}, 90), 0);
  EXPECT_EQ(ScreenLeanDegrees({NAN, 1, 0}, 0), 0);
  EXPECT_EQ(ScreenLeanDegrees({INFINITY, 0, 0}, 0), 0);
}

TEST(TiltSensorTest, SaysWhyTiltCannotBeUsed) {
  RuntimeEngine engine;
  TiltSensor& t = TiltSensor::Of(engine);
  EXPECT_FALSE(t.Present());
  EXPECT_EQ(t.Unavailable(), "No tilt sensor on this device");
  t.SetPresent(true);
  EXPECT_TRUE(t.Unavailable().empty());
  t.SetPresent(false, "refused");
  EXPECT_EQ(t.Unavailable(), "refused");
  t.Feed({-kG, 0, 0}, 0);
  EXPECT_NEAR(t.Lean(), 90, 1e-3f);
  EXPECT_EQ(t.Readings(), 1u);
}

}  // namespace
}  // namespace tethered
