// The press squash of buttons.
#include "uimotion/button_animation.h"
#include "tests/uimotion/uimotion_test_util.h"

namespace tethered::testing {
namespace {

constexpr Vec2 kMiddle{960, 540};

class ButtonAnimationTest : public MotionTest {
 protected:
  ButtonAnimationTest()
      : button(Element("Play", canvas, {}, {300, 120})),
        icon(Element("Icon", button, {}, {80, 80})),
        squash(button.AddComponent<ButtonAnimation>()) {
    button.AddComponent<Button>().AddListener([this] { ++clicks; });
  }
  Vec3 Scale() const { return button.transform().LocalScale(); }
  void Touch(TouchPhase phase) { e.Get<UISystem>().InjectTouch(0, kMiddle, phase); }

  GameObject& button;
  GameObject& icon;  // the press lands on it and goes up to the button
  ButtonAnimation& squash;
  int clicks = 0;
};

struct HoldCase {
  const char* name;
  double timeScale;
  int heldFrames;
  bool throughChild;  // the icon on top takes the touch
};

class ButtonAnimationHold : public ButtonAnimationTest,
                            public ::testing::WithParamInterface<HoldCase> {};

TEST_P(ButtonAnimationHold, ShrinksToNineTenthsHeldAndFullSizeOnLift) {
  const HoldCase& c = GetParam();
  if (!c.throughChild) icon.GetComponent<Image>()->raycastTarget = false;
  ASSERT_EQ(e.Get<UISystem>().HitTest(kMiddle), c.throughChild ? &icon : &button);
  e.SetTimeScale(c.timeScale);

  Touch(TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(squash._pressed);
  EXPECT_TRUE(squash.mb_btnDown);  // the press is seen and acted on in the same frame
  EXPECT_LT(Scale().x, 1);
  Frames(c.heldFrames - 1);
  if (c.heldFrames >= 6) {
    ExpectVec(Scale(), {0.9f, 0.9f, 1});  // after 0.1 s, paused or not
    Seconds(1);
    ExpectVec(Scale(), {0.9f, 0.9f, 1});  // and held there
  } else {
    EXPECT_GT(Scale().x, 0.9f + 1e-3f);  // still on its way down
  }

  Touch(TouchPhase::Ended);
  Frames(1);
  EXPECT_FALSE(squash._pressed);
  EXPECT_FALSE(squash.mb_btnDown);
  ExpectVec(Scale(), {1, 1, 1}, 0);  // snapped back, not tweened
  Seconds(0.5);
  ExpectVec(Scale(), {1, 1, 1}, 0);  // the squash cut short does not come back
  EXPECT_EQ(clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Presses, ButtonAnimationHold,
                         ::testing::Values(HoldCase{"Held", 1, 30, false},
                                           HoldCase{"HeldWhilePaused", 0, 30, false},
                                           HoldCase{"LiftedMidSquash", 1, 3, false},
                                           HoldCase{"LiftedMidSquashWhilePaused", 0, 3, false},
                                           HoldCase{"HeldOnTheIcon", 1, 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonAnimationTest, PressAndReleaseWithinOneFrameLeaveItNormal) {
  ASSERT_TRUE(e.Get<UISystem>().Tap(button));  // down and up before the next frame's step
  EXPECT_EQ(clicks, 1);
  Frames(10);
  EXPECT_FALSE(squash.mb_btnDown);
  ExpectVec(Scale(), {1, 1, 1}, 0);
  EXPECT_EQ(tween::Count(button), 0);

  // Seen pressed for one frame only: squashes, then straight back.
  Touch(TouchPhase::Began);
  Touch(TouchPhase::Ended);
  Frames(1);
  EXPECT_TRUE(squash.mb_btnDown);
  Frames(1);
  EXPECT_FALSE(squash.mb_btnDown);
  ExpectVec(Scale(), {1, 1, 1}, 0);
}

TEST_F(ButtonAnimationTest, SquashUsesTheEaseOfTheField) {
  squash.effectType = tween::Ease::linear;
  Touch(TouchPhase::Began);
  Frames(3);  // 3 of 6 frames of a linear 0.1 s squash
  EXPECT_NEAR(Scale().x, 0.95f, 1e-3f);
  squash.effectType = tween::Ease::easeInQuad;
  Touch(TouchPhase::Ended);
  Frames(1);
  Touch(TouchPhase::Began);
  Frames(3);
  EXPECT_NEAR(Scale().x, 1 - 0.1f * 0.25f, 1e-3f);
}

}  // namespace
}  // namespace tethered::testing
