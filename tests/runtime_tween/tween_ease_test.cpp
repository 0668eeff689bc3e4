// Ease names and curves.
#include <cctype>

#include "tests/runtime_tween/tween_test_util.h"

namespace tethered::testing {
namespace {

using tween::Ease;

TEST(EaseNames, EveryEaseRoundTripsInAnyCase) {
  int count = 0;
  for (int i = 0; i <= static_cast<int>(Ease::easeInOutElastic); ++i) {
    auto ease = static_cast<Ease>(i);
    std::string name(tween::EaseName(ease));
    std::string upper = name;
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
                                           CurvePoint{Ease::easeInCirc, 0.6f, 0.2f}));

TEST(Curves, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i <= static_cast<int>(Ease::easeInOutElastic); ++i) {
    auto ease = static_cast<Ease>(i);
    EXPECT_EQ(tween::Evaluate(ease, 0), 0) << tween::EaseName(ease);
    EXPECT_EQ(tween::Evaluate(ease, 1), 1) << tween::EaseName(ease);
  }
}

TEST_F(TweenTest, UnknownEaseWarnsAndRunsLinear) {
  GameObject& o = Make("o");
  tween::MoveTo(o, {{"x", 8}, {"time", 1}, {"easetype", "easeOutWobble"}});
  EXPECT_TRUE(e.log().Contains("easeOutWobble"));
  EXPECT_EQ(e.log().Count(LogLevel::Warning), 1);
  Seconds(0.25);
  EXPECT_NEAR(o.transform().LocalPosition().x, 2, 1e-3f);
}

TEST_F(TweenTest, EaseShapesTheRun) {
  GameObject& a = Make("a");
  GameObject& b = Make("b");
  tween::MoveTo(a, {{"x", 1}, {"time", 1}, {"easetype", "easeInQuad"}});
  tween::MoveTo(b, {{"x", 1}, {"time", 1}});  // the default ease, easeOutExpo
  Seconds(0.5);
  EXPECT_NEAR(a.transform().LocalPosition().x, 0.25f, 1e-3f);
  EXPECT_NEAR(b.transform().LocalPosition().x, 0.96875f, 1e-3f);
}

}  // namespace
}  // namespace tethered::testing
