// Fading labels and pictures in, and blinking them.
#include <vector>

#include "tests/uimotion/uimotion_test_util.h"
#include "uimotion/cross_fade.h"

namespace tethered::testing {
namespace {

class CrossFadeTest : public MotionTest {
 protected:
  // A hidden label object with an image and/or a text label and the fader.
  CrossFade& Make(bool image, bool text) {
    panel = &HiddenPanel("Label");
    if (image) img = &panel->AddComponent<Image>();
    if (text) label = &panel->AddComponent<Text>();
    return panel->AddComponent<CrossFade>();
  }
  GameObject* panel = nullptr;
  Image* img = nullptr;
  Text* label = nullptr;
};

struct TargetCase {
  const char* name;
  bool image, text;
};

class CrossFadeTarget : public CrossFadeTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(CrossFadeTarget, FadesTheTextElseTheImageOnceAndStays) {
  const TargetCase& c = GetParam();
  Make(c.image, c.text);
  Graphic* faded = label ? static_cast<Graphic*>(label) : img;
  Graphic* other = label && img ? img : nullptr;

  panel->SetActive(true);
  EXPECT_EQ(faded->CanvasAlpha(), 0);  // hidden at once
  Seconds(0.45);                       // the first fade-in waits 0.5 s
  EXPECT_EQ(faded->CanvasAlpha(), 0);
  Seconds(0.3);  // a quarter second into a half-second fade
  EXPECT_NEAR(faded->CanvasAlpha(), 0.5f, 0.04f);
  Seconds(0.3);
  EXPECT_EQ(faded->CanvasAlpha(), 1);
  Seconds(3);  // without `loop` it stays
  EXPECT_EQ(faded->CanvasAlpha(), 1);
  if (other) {
    EXPECT_EQ(other->CanvasAlpha(), 1);
  }
  EXPECT_EQ(faded->color.a, 1);  // the fade is the element's own multiplier, not its colour
}

INSTANTIATE_TEST_SUITE_P(Graphics, CrossFadeTarget,
                         ::testing::Values(TargetCase{"ImageOnly", true, false},
                                           TargetCase{"TextOnly", false, true},
                                           TargetCase{"TextWinsOverImage", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossFadeTest, BlinkCycleIsHalfSecondInHalfSecondFullHalfSecondOutThenInAgain) {
  Make(true, false).loop = true;
  panel->SetActive(true);
  Frames(29);  // up to 0.48 s: still hidden
  EXPECT_EQ(img->CanvasAlpha(), 0);

  // Three whole cycles from the first fade-in at 0.5 s, one value a frame.
  std::vector<float> alpha;
  for (int f = 0; f < 3 * 90; ++f) {
    Frames(1);
    alpha.push_back(img->CanvasAlpha());
  }
  auto at = [&](double t) { return alpha[static_cast<size_t>(std::lround((t - 0.5) * 60))]; };
  EXPECT_NEAR(at(0.75), 0.5f, 0.04f);  // fading in
  EXPECT_EQ(at(1.05), 1);              // fully visible until 1.5 s
  EXPECT_EQ(at(1.45), 1);
  EXPECT_NEAR(at(1.75), 0.5f, 0.04f);  // fading out
  EXPECT_LT(at(1.99), 0.05f);
  EXPECT_NEAR(at(2.25), 0.5f, 0.04f);  // and at once in again
  for (size_t f = 0; f + 90 < alpha.size(); ++f)
    ASSERT_NEAR(alpha[f], alpha[f + 90], 1e-4f) << "frame " << f << " is not 1.5 s periodic";
}

TEST_F(CrossFadeTest, PauseHoldsTheBlinkButLetsAFadeUnderWayFinish) {
  Make(true, false).loop = true;
  panel->SetActive(true);
  Seconds(0.6);  // fading in
  ASSERT_GT(img->CanvasAlpha(), 0);
  ASSERT_LT(img->CanvasAlpha(), 1);
  e.SetTimeScale(0);
  Seconds(0.5);
  EXPECT_EQ(img->CanvasAlpha(), 1);  // the fade ignores the time scale
  Seconds(5);
  EXPECT_EQ(img->CanvasAlpha(), 1);  // the fade-out is a delayed call on scaled time
  e.SetTimeScale(1);
  Seconds(1.15);
  EXPECT_LT(img->CanvasAlpha(), 1);
}

struct OffCase {
  const char* name;
  bool hideObject;  // else the component alone is switched off
};

class CrossFadeSwitchedOff : public CrossFadeTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(CrossFadeSwitchedOff, MidBlinkBackToFullAlphaAndReshowFromZero) {
  CrossFade& fade = Make(true, true);
  fade.loop = true;
  auto off = [&] { GetParam().hideObject ? panel->SetActive(false) : fade.SetEnabled(false); };
  auto on = [&] { GetParam().hideObject ? panel->SetActive(true) : fade.SetEnabled(true); };
  panel->SetActive(true);
  Seconds(1.75);  // half-way through fading out
  ASSERT_NEAR(label->CanvasAlpha(), 0.5f, 0.05f);

  const float before = label->CanvasAlpha();
  off();
  if (GetParam().hideObject) {
    EXPECT_EQ(label->CanvasAlpha(), 1);  // nothing to animate while hidden: at once
  } else {
    Frames(1);
    EXPECT_GT(label->CanvasAlpha(), before);  // fading back up
    EXPECT_LT(label->CanvasAlpha(), 1);
  }
  Seconds(0.8);
  EXPECT_EQ(label->CanvasAlpha(), 1);

  on();
  EXPECT_EQ(label->CanvasAlpha(), 0);
  Seconds(0.6);
  EXPECT_GT(label->CanvasAlpha(), 0.1f);  // and fades in again
  EXPECT_EQ(img->CanvasAlpha(), 1);       // the image under the label is never touched
}

INSTANTIATE_TEST_SUITE_P(Ways, CrossFadeSwitchedOff,
                         ::testing::Values(OffCase{"ObjectHidden", true},
                                           OffCase{"ComponentDisabled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossFadeTest, TimesFollowTheFields) {
  CrossFade& fade = Make(true, false);
  fade.loop = true;
  fade.delayTime = 1;
  fade.duration = 0.25f;
  fade.waitTime = 0.5f;
  panel->SetActive(true);
  std::vector<float> alpha{img->CanvasAlpha()};  // index = frame
  for (int f = 1; f <= 60 + 4 * 45; ++f) {
    Frames(1);
    alpha.push_back(img->CanvasAlpha());
  }
  EXPECT_EQ(alpha[59], 0);  // the first fade-in comes after `delayTime`
  EXPECT_GT(alpha[60], 0);
  EXPECT_EQ(alpha[74], 1);  // and lasts `duration`
  EXPECT_EQ(alpha[89], 1);  // visible until `waitTime` after the fade-in began
  EXPECT_LT(alpha[91], 1);
  EXPECT_EQ(alpha[104], 0);  // faded out after `duration`, and straight back in
  EXPECT_GT(alpha[106], 0);
  for (size_t f = 60; f + 45 < alpha.size(); ++f)
    ASSERT_NEAR(alpha[f], alpha[f + 45], 1e-4f) << "frame " << f << ": cycle is not 0.75 s";
}

}  // namespace
}  // namespace tethered::testing
