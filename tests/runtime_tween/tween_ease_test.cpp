// Ease names and curves.
#include <cctype>
#include <cmath>

#include "tests/runtime_tween/tween_test_util.h"

namespace tethered::testing {
namespace {

using tween::Ease;

// Checks that ease names convert both ways and that the curves have the right values, first alone
// and then through running tweens. The curves are tested in layers: a few known points, the exact
// ends, a dense comparison with Formula, and the sine curves at points with a closed form. The
// last two tests use the engine of TweenTest to show which curve a tween runs on when its ease is
// unknown, named or left out.
TEST(EaseNames, EveryEaseRoundTripsInAnyCase) {
  int count = 0;
  // The loop relies on the eases being numbered from 0 without gaps and on easeInOutElastic being
  // the last. An ease added after it would not be visited, and one added before it changes the
  // count of 31 expected below.
  for (int i = 0; i <= static_cast<int>(Ease::easeInOutElastic); ++i) {
    auto ease = static_cast<Ease>(i);
    std::string name(tween::EaseName(ease));
    std::string upper = name;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(tween::EaseFromName(name), ease) << name;
    EXPECT_EQ(tween::EaseFromName(upper), ease) << upper;
    ++count;
  }
  EXPECT_EQ(count, 31);
}

TEST(EaseNames, UsualSpellings) {
  EXPECT_EQ(tween::EaseFromName("easeOutSine"), Ease::easeOutSine);
  EXPECT_EQ(tween::EaseFromName("easeinquint"), Ease::easeInQuint);
  EXPECT_EQ(tween::EaseFromName("EaseOutBack"), Ease::easeOutBack);
  EXPECT_EQ(tween::EaseFromName("Linear"), Ease::linear);
  EXPECT_EQ(tween::EaseFromName("spring"), std::nullopt);
  EXPECT_EQ(tween::EaseFromName(""), std::nullopt);
  // A known name with a letter too many must not match by its beginning.
  EXPECT_EQ(tween::EaseFromName("easeInQuadX"), std::nullopt);
}

struct CurvePoint {
  Ease ease;
  float t;
  float want;
};

class CurveTest : public ::testing::TestWithParam<CurvePoint> {};

TEST_P(CurveTest, KnownPoint) {
  const auto& p = GetParam();
  // For example, easeInOutCubic at 0.25 is 4 * 0.25^3 = 0.0625, and easeInCirc at 0.6 is 1 -
  // sqrt(1 - 0.36) = 0.2.
  EXPECT_NEAR(tween::Evaluate(p.ease, p.t), p.want, 1e-4f) << tween::EaseName(p.ease);
}

// Values of the usual Penner curves.
INSTANTIATE_TEST_SUITE_P(Points, CurveTest,
                         ::testing::Values(CurvePoint{Ease::linear, 0.3f, 0.3f},
                                           CurvePoint{Ease::easeInQuad, 0.5f, 0.25f},
                                           CurvePoint{Ease::easeOutQuad, 0.5f, 0.75f},
                                           CurvePoint{Ease::easeInOutCubic, 0.25f, 0.0625f},
                                           CurvePoint{Ease::easeInQuint, 0.5f, 0.03125f},
                                           CurvePoint{Ease::easeInSine, 0.5f, 0.2928932f},
                                           CurvePoint{Ease::easeOutSine, 0.5f, 0.7071068f},
                                           CurvePoint{Ease::easeOutExpo, 0.5f, 0.96875f},
                                           CurvePoint{Ease::easeOutBounce, 0.5f, 0.765625f},
                                           CurvePoint{Ease::easeOutBack, 0.5f, 1.0876975f},
                                           CurvePoint{Ease::easeInCirc, 0.6f, 0.2f}),
                         [](const auto& info) {
                           // The ease's name becomes part of the test's name, which must be unique
                           // within the suite, so the list above can hold one point for an ease.
                           return std::string(tween::EaseName(info.param.ease));
                         });

TEST(Curves, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i <= static_cast<int>(Ease::easeInOutElastic); ++i) {
    auto ease = static_cast<Ease>(i);
    // The ends are compared exactly. The plain formula of easeInExpo gives 2^-10, about 0.001, at
    // t = 0, so a curve may need its ends handled apart from its formula.
    EXPECT_EQ(tween::Evaluate(ease, 0), 0) << tween::EaseName(ease);
    EXPECT_EQ(tween::Evaluate(ease, 1), 1) << tween::EaseName(ease);
  }
}

// The curves built on sin, cos, pow and sqrt, written out with the library's functions in double
// (the elastic ones with their usual cut-offs near the ends).
double Formula(Ease ease, double t) {
  constexpr double pi = 3.14159265358979323846;
  // A sine wave of period p, moved by a quarter period. At u = 0 it is sin(-pi/2) = -1, which
  // makes easeOutElastic start at -1 + 1 = 0.
  auto elastic = [&](double u, double p) { return std::sin((u - p / 4) * (2 * pi) / p); };
  // The upper limit is compared in float, since 0.999f and the double 0.999 differ and a sample
  // near the limit could land on the other side of the cut.
  const bool cut = t <= 0.00001 || float(t) >= 0.999f;
  switch (ease) {
    case Ease::easeInSine:
      return 1 - std::cos(t * pi / 2);
    case Ease::easeOutSine:
      return std::sin(t * pi / 2);
    case Ease::easeInOutSine:
      return -(std::cos(pi * t) - 1) / 2;
    case Ease::easeInExpo:
      return std::pow(2.0, 10 * (t - 1));
    case Ease::easeOutExpo:
      return 1 - std::pow(2.0, -10 * t);
    case Ease::easeInOutExpo:
      return t < 0.5 ? std::pow(2.0, 10 * (2 * t - 1)) / 2
                     : (2 - std::pow(2.0, -10 * (2 * t - 1))) / 2;
    case Ease::easeInCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::easeOutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::easeInOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                     : (std::sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1) / 2;
    case Ease::easeInElastic:
      return cut ? (t < 0.5 ? 0 : 1) : -std::pow(2.0, 10 * (t - 1)) * elastic(t - 1, 0.3);
    case Ease::easeOutElastic:
      return cut ? (t < 0.5 ? 0 : 1) : std::pow(2.0, -10 * t) * elastic(t, 0.3) + 1;
    case Ease::easeInOutElastic:
      if (cut) return t < 0.5 ? 0 : 1;
      return 2 * t < 1 ? -0.5 * std::pow(2.0, 10 * (2 * t - 1)) * elastic(2 * t - 1, 0.45)
                       : 0.5 * std::pow(2.0, -10 * (2 * t - 1)) * elastic(2 * t - 1, 0.45) + 1;
    // An ease without a formula gives NaN, which makes the comparison with it fail instead of
    // passing unnoticed.
    default:
      return NAN;
  }
}

TEST(Curves, TrigonometricCurvesKeepTheirFormulas) {
  const Ease eases[] = {Ease::easeInSine,    Ease::easeOutSine,    Ease::easeInOutSine,
                        Ease::easeInExpo,    Ease::easeOutExpo,    Ease::easeInOutExpo,
                        Ease::easeInCirc,    Ease::easeOutCirc,    Ease::easeInOutCirc,
                        Ease::easeInElastic, Ease::easeOutElastic, Ease::easeInOutElastic};
  constexpr int kSamples = 1 << 17;
  for (Ease ease : eases) {
    double worst = 0;
    float at = 0;
    // Both ends are left out because Formula does not treat them specially for the exponential
    // curves. The first sample, 1/131072 or about 0.0000076, still falls inside the lower elastic
    // cut-off.
    for (int i = 1; i < kSamples; ++i) {
      const float t = float(i) / kSamples;
      const double err = std::fabs(tween::Evaluate(ease, t) - Formula(ease, t));
      // Written as a negation so that a NaN error is stored too. If a whole curve gives NaN, worst
      // ends as NaN and fails the bound, while err > worst would have left it at 0.
      if (!(err <= worst)) {
        worst = err;
        at = t;
      }
    }
    EXPECT_LE(worst, 1e-6) << tween::EaseName(ease) << " at t = " << at;
  }
}

// The sine curves keep their shape exactly where it is known.
TEST(Curves, SineCurvesAtTheirKnownPoints) {
  EXPECT_EQ(tween::Evaluate(Ease::easeOutSine, 0.5f), std::sqrt(0.5f));
  // These curves subtract a cosine, so they get a few units of rounding, where easeOutSine above
  // must match to the last bit.
  EXPECT_FLOAT_EQ(tween::Evaluate(Ease::easeInSine, 0.5f), 1 - std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(tween::Evaluate(Ease::easeInOutSine, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(tween::Evaluate(Ease::easeInOutSine, 0.25f), (1 - std::sqrt(0.5f)) / 2);
}

TEST_F(TweenTest, UnknownEaseWarnsAndRunsLinear) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 8}, {"time", 1}, {"easetype", "easeOutWobble"}});
  EXPECT_TRUE(e.Get<Log>().Contains("easeOutWobble"));
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 1);
  Seconds(0.25);
  // A quarter of the way to 8 is 2. The default ease would already be near 6.6, so this tells
  // linear apart from falling back to the default.
  EXPECT_NEAR(o.transform().LocalPosition().x, 2, 1e-3f);
}

TEST_F(TweenTest, EaseShapesTheRun) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  tween::MoveTo(a, {{"x", 1}, {"time", 1}, {"easetype", "easeInQuad"}});
  tween::MoveTo(b, {{"x", 1}, {"time", 1}});  // the default ease, easeOutExpo
  Seconds(0.5);
  EXPECT_NEAR(a.transform().LocalPosition().x, 0.25f, 1e-3f);
  // easeOutExpo at one half is 1 - 2^-5 = 0.96875.
  EXPECT_NEAR(b.transform().LocalPosition().x, 0.96875f, 1e-3f);
}

}  // namespace
}  // namespace tethered::testing
