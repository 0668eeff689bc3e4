// The tween pass's own sine and cosine against the library's, in double.
#include "runtime/tween/sine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tethered::testing {
namespace {

// Compares the tween code's float sine and cosine, taken in degrees or in quarter turns, with the
// standard library's results in double. The sweeps feed each result to a Worst, which keeps the
// largest errors and the input that last raised one, so the bounds are checked once after the
// loops. Separate tests cover whole quarter turns, which must come out exact, and inputs that have
// no sine.
constexpr double kPi = 3.14159265358979323846;

struct Worst {
  double sine = 0, cosine = 0, length = 0;
  float at = 0;
  void Add(float x, float s, float c, double radians) {
    const double es = std::fabs(s - std::sin(radians)), ec = std::fabs(c - std::cos(radians));
    // Has to come before the updates below, which would hide that this input set a new worst.
    if (es > sine || ec > cosine) at = x;
    sine = std::max(sine, es);
    cosine = std::max(cosine, ec);
    length = std::max(length, std::fabs(std::hypot(double(s), double(c)) - 1));
  }
};

TEST(Sine, DegreesOverManyTurns) {
  Worst w;
  // Every 1/64 degree over eight turns either way, then odd values up to the far range.
  for (int i = -8 * 360 * 64; i <= 8 * 360 * 64; ++i) {
    // The offset, up to 0.0006 either way, moves six samples in seven off the 1/64 grid.
    const float d = float(i) / 64 + 0.0001f * float(i % 7);
    float s, c;
    tween::SinCosDegrees(d, s, c);
    w.Add(d, s, c, double(d) * (kPi / 180));
  }
  // At 1e20 a double no longer holds the radians to within a turn, so the result must agree with
  // this very product, not with the exact angle.
  for (float d : {1e5f, -12345.678f, 3.0e6f, 1.49e7f, 1.51e7f, -4e8f, 1e20f, -3.4e38f}) {
    float s, c;
    tween::SinCosDegrees(d, s, c);
    w.Add(d, s, c, double(d) * (kPi / 180));
  }
  EXPECT_LE(w.sine, 2e-7) << "at " << w.at;
  EXPECT_LE(w.cosine, 2e-7) << "at " << w.at;
  EXPECT_LE(w.length, 2e-7);
}

TEST(Sine, QuarterTurns) {
  Worst w;
  for (int i = -40000; i <= 40000; ++i) {
    const float q = float(i) / 4096;  // ten quarter turns either way
    float s, c;
    tween::SinCosQuarters(q, s, c);
    w.Add(q, s, c, double(q) * (kPi / 2));
  }
  for (float q : {5e6f, -9.9e6f, 1e30f}) {
    float s, c;
    tween::SinCosQuarters(q, s, c);
    w.Add(q, s, c, double(q) * (kPi / 2));
  }
  EXPECT_LE(w.sine, 2e-7) << "at " << w.at;
  EXPECT_LE(w.cosine, 2e-7) << "at " << w.at;
}

TEST(Sine, WholeQuarterTurnsAreExact) {
  const struct {
    float degrees, sine, cosine;
  } cases[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {-90, -1, 0}, {720, 0, 1}};
  for (const auto& k : cases) {
    float s, c;
    tween::SinCosDegrees(k.degrees, s, c);
    EXPECT_EQ(s, k.sine) << k.degrees;  // -0 and 0 alike
    EXPECT_EQ(c, k.cosine) << k.degrees;
  }
}

TEST(Sine, NotANumberGivesNotANumber) {
  float s, c;
  tween::SinCosDegrees(std::nanf(""), s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
  tween::SinCosDegrees(INFINITY, s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

}  // namespace
}  // namespace tethered::testing
