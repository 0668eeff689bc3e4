// Slide-ins, pop-ins, the pulse and the bob.
#include <array>

#include "tests/uimotion/uimotion_test_util.h"
#include "uimotion/loop_move_tween.h"
#include "uimotion/move_ui.h"
#include "uimotion/ping_pong.h"
#include "uimotion/scale_ui.h"

namespace tethered::testing {
namespace {

// A hidden panel holding a row of three elements and the component that animates them.
template <class Mover>
class RowTest : public MotionTest {
 protected:
  // The panel is created hidden before the mover is added, so each test can still set the mover's
  // fields and list before showing the panel wakes it. The body runs after all members are
  // initialised, so `homes` is ready although it is declared after `mover`.
  RowTest() : panel(HiddenPanel()), mover(panel.AddComponent<Mover>()) {
    for (size_t i = 0; i < row.size(); ++i) {
      row[i] = &Element(("Button" + std::to_string(i)).c_str(), panel, homes[i]);
    }
  }
  // The handles keep the order of `row`, and the tests rely on that order for which element starts
  // first.
  std::vector<Ref<GameObject>> Refs() {
    std::vector<Ref<GameObject>> out;
    for (auto* o : row) out.push_back(o->ref());
    return out;
  }
  Vec3 Pos(int i) const { return row[i]->transform().LocalPosition(); }
  Vec3 Scale(int i) const { return row[i]->transform().LocalScale(); }

  // `panel` must stay declared before `mover`: members initialise in declaration order, and the
  // mover is added to the panel.
  GameObject& panel;
  Mover& mover;
  const std::array<Vec3, 3> homes{Vec3{-300, 100, 0}, Vec3{0, 100, 0}, Vec3{300, 100, 0}};
  std::array<GameObject*, 3> row{};
};

// ---------------------------------------------------------------- MoveUI

using MoveUITest = RowTest<MoveUI>;

// Just the coordinate picked by `axis` is expected to take effect; the other `from` value should
// leave the elements alone.
struct SlideCase {
  const char* name;
  MoveUI::MoveAxis axis;
  int fromX, fromY;
};

class MoveUISlide : public MoveUITest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(MoveUISlide, EachElementSlidesInFromItsStartOneFifthOfASecondAfterTheLast) {
  const SlideCase& c = GetParam();
  mover.axis = c.axis;
  mover.fromX = c.fromX;
  mover.fromY = c.fromY;
  mover.button = Refs();
  const bool onX = c.axis == MoveUI::MoveAxis::X;
  // Replaces the animated coordinate and keeps the other from home: on X the second element starts
  // at {-2000, 100, 0}, on Y at {0, -900, 0}.
  auto start = [&](int i) {
    Vec3 p = homes[i];
    (onX ? p.x : p.y) = static_cast<float>(onX ? c.fromX : c.fromY);
    return p;
  };

  panel.SetActive(true);
  for (int i = 0; i < 3; ++i) ExpectVec(Pos(i), start(i));  // at once, before any delay

  Frames(11);  // just short of 0.2 s: nothing has left yet
  for (int i = 0; i < 3; ++i) ExpectVec(Pos(i), start(i));

  // Half the slide's time into the first element's run; easeInQuad has covered a quarter.
  Frames(1 + 15);
  // On X this expects -2000 + 0.25 * 1700 = -1575. A frame here moves the element by more than 50
  // units, so the tolerance of 8 still catches a delay that is one frame off.
  ExpectVec(Pos(0), Vec3::Lerp(start(0), homes[0], 0.25f), 8);
  ExpectVec(Pos(2), start(2));

  Seconds(0.25 + 0.05);  // past 0.7 s: the first is home, the second still under way
  ExpectVec(Pos(0), homes[0]);
  EXPECT_GT(std::fabs((Pos(1) - homes[1]).Length()), 10);

  Seconds(0.5);  // past 1.1 s: every element home
  for (int i = 0; i < 3; ++i) ExpectVec(Pos(i), homes[i]);
}

INSTANTIATE_TEST_SUITE_P(Axes, MoveUISlide,
                         ::testing::Values(SlideCase{"X", MoveUI::MoveAxis::X, -2000, 0},
                                           SlideCase{"Y", MoveUI::MoveAxis::Y, 0, -900}),
                         [](const auto& info) { return std::string(info.param.name); });

// The jump to the start position happens on showing even at time scale 0; the delays are what
// wait. After resuming, 1.2 s is enough because the last slide ends at 1.1 s.
TEST_F(MoveUITest, SlidesWaitWhileTheGameIsPaused) {
  mover.fromX = -2000;
  mover.button = Refs();
  e.SetTimeScale(0);
  panel.SetActive(true);
  Seconds(2);
  EXPECT_FLOAT_EQ(Pos(0).x, -2000);
  e.SetTimeScale(1);
  Seconds(1.2);
  for (int i = 0; i < 3; ++i) ExpectVec(Pos(i), homes[i]);
}

// `slides` says whether showing the panel creates tweens, and `resetsFirst` whether hiding it
// moves the first element away from home.
struct StillCase {
  const char* name;
  int type;  // TweenType value
  MoveUI::MoveAxis axis;
  bool slides, resetsFirst;
};

class MoveUIShowHide : public MoveUITest, public ::testing::WithParamInterface<StillCase> {};

// Both `from` values are set in each case, so a reset shows up as {0, 40, 0}: x goes to zero, not
// to `fromX`, and y to `fromY`. That differs from the first home, {-300, 100, 0}, in both
// coordinates.
TEST_P(MoveUIShowHide, OnlyMovableMoversSlideAndOnlyOnXIsTheFirstElementReset) {
  const StillCase& c = GetParam();
  mover.tweenTypee = static_cast<MoveUI::TweenType>(c.type);
  mover.axis = c.axis;
  mover.fromX = -2000;
  mover.fromY = 40;
  mover.button = Refs();

  panel.SetActive(true);
  // Checked before any frame runs: a slide still waiting out its delay already counts as a tween.
  EXPECT_EQ(tween::Count(*row[0]) > 0, c.slides);
  Seconds(2);
  for (int i = 0; i < 3; ++i) ExpectVec(Pos(i), homes[i]);
  panel.SetActive(false);
  ExpectVec(Pos(0), c.resetsFirst ? Vec3{0, 40, 0} : homes[0]);
  ExpectVec(Pos(1), homes[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MoveUIShowHide,
    ::testing::Values(StillCase{"MovableX", 0, MoveUI::MoveAxis::X, true, true},
                      StillCase{"MovableY", 0, MoveUI::MoveAxis::Y, true, false},
                      StillCase{"NotMovableX", 1, MoveUI::MoveAxis::X, false, false},
                      StillCase{"NotMovableY", 7, MoveUI::MoveAxis::Y, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The second slide ends where hiding left the element, not at its original home. The reset to {0,
// 40, 0} therefore becomes the new destination, and `homes[0]` no longer applies after the first
// hide.
TEST_F(MoveUITest, HiddenMidSlideAndShownAgainTheFirstElementSlidesToZeroAndFromY) {
  mover.fromX = -2000;
  mover.fromY = 40;
  mover.button = Refs();
  panel.SetActive(true);
  Seconds(0.45);  // the first element is half-way in
  ASSERT_GT(Pos(0).x, -2000 + 1);
  ASSERT_LT(Pos(0).x, homes[0].x - 1);

  panel.SetActive(false);
  ExpectVec(Pos(0), {0, 40, 0});
  panel.SetActive(true);
  EXPECT_FLOAT_EQ(Pos(0).x, -2000);  // starts over from the side
  // Again 0.45 s after showing, half the slide's time: a quarter of the way from -2000 to 0, near
  // -1500.
  Seconds(0.2 + 0.25);
  EXPECT_GT(Pos(0).x, -2000 + 1);  // on its way in
  EXPECT_LT(Pos(0).x, -1);
  Seconds(1.5);
  ExpectVec(Pos(0), {0, 40, 0});
}

// ---------------------------------------------------------------- ScaleUI

using ScaleUITest = RowTest<ScaleUI>;

// Compares exactly, so a pop that has advanced by even one frame no longer counts as flat. Depth
// scale stays 1.
bool Flat(Vec3 s) { return s.x == 0 && s.y == 0 && s.z == 1; }

// The second round checks that showing again flattens elements that had already grown to full size
// and repeats the whole stagger.
TEST_F(ScaleUITest, ElementsGoFlatAtOnceAndPopInTurnWithAnOvershoot) {
  mover.buttons = Refs();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing == 0 ? "first showing" : "shown again");
    panel.SetActive(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Flat(Scale(i))) << i;
    Seconds(0.18);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Flat(Scale(i))) << i;

    // The overshoot falls between two resting values, so the size is sampled every frame. Frames
    // 12 to 44 cover 0.2 to 0.73 s, the whole of the first pop.
    float peak = 0;  // the first element's size while it pops (0.2 s to 0.7 s)
    for (int f = 0; f < 33; ++f) {
      Frames(1);
      peak = std::max(peak, Scale(0).x);
    }
    EXPECT_GT(peak, 1.05f);  // easeOutBack overshoots before settling
    // 0.73 s: the first is done, the third began a little after 0.6 s
    ExpectVec(Scale(0), {1, 1, 1});
    EXPECT_GT(Scale(2).x, 0);
    EXPECT_LT(Scale(2).x, 0.95f);
    Seconds(0.5);
    for (int i = 0; i < 3; ++i) ExpectVec(Scale(i), {1, 1, 1});
    panel.SetActive(false);
  }
}

// Delays and pops run on different clocks: a delay counts scaled time, while a pop that has begun
// ignores the scale. At the second pause 0.3 s of scaled time has passed, so the second element
// still has 0.1 s to wait.
TEST_F(ScaleUITest, PopupOpenedWhilePausedPopsOnlyAfterTimeResumesAndThenRunsOnWhilePaused) {
  mover.buttons = Refs();
  e.SetTimeScale(0);
  panel.SetActive(true);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Flat(Scale(i))) << i;
  Seconds(3);  // delays count scaled time
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Flat(Scale(i))) << i;

  e.SetTimeScale(1);
  Seconds(0.3);  // the first has begun; the others are still waiting
  EXPECT_GT(Scale(0).x, 0);
  EXPECT_TRUE(Flat(Scale(1)));

  e.SetTimeScale(0);  // paused again: the first pop runs on, the waits do not
  Seconds(1);
  ExpectVec(Scale(0), {1, 1, 1});
  EXPECT_TRUE(Flat(Scale(1)));
  EXPECT_TRUE(Flat(Scale(2)));

  e.SetTimeScale(1);
  Seconds(1);
  for (int i = 0; i < 3; ++i) ExpectVec(Scale(i), {1, 1, 1});
}

// With these values the pops begin at 0, 0.5 and 1 s and last 0.25 s. Linear easing makes size
// equal progress. 0.125 s rounds to 8 frames, so the real progress is 0.133 / 0.25 = 0.53, which
// the tolerance of 0.05 allows for.
TEST_F(ScaleUITest, StaggerFollowsDelayStepsAndStepLength) {
  mover.buttons = Refs();
  mover.delay = 0;
  mover.buttonQueDelay = 0.5f;
  mover.time = 0.25f;
  mover.easetype = tween::Ease::linear;
  panel.SetActive(true);
  Seconds(0.125);  // the first starts at once: half grown
  EXPECT_NEAR(Scale(0).x, 0.5f, 0.05f);
  EXPECT_TRUE(Flat(Scale(1)));
  Seconds(0.5);  // 0.625 s: the second is half grown
  ExpectVec(Scale(0), {1, 1, 1});
  EXPECT_NEAR(Scale(1).x, 0.5f, 0.05f);
  EXPECT_TRUE(Flat(Scale(2)));
}

// ---------------------------------------------------------------- PingPong and LoopMoveTween

struct PulseCase {
  const char* name;
  // An `x` of 0 keeps the component's own defaults for all four settings, and the rest of the row
  // is then ignored.
  float x, y, time;
  tween::Ease ease;
};

class PingPongPulse : public MotionTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PingPongPulse, SwellsByTheFactorsAndBackForeverOnScaledTime) {
  const PulseCase& c = GetParam();
  GameObject& panel = HiddenPanel();
  GameObject& badge = Element("Badge", panel);
  // A starting width of 2 tells multiplying from replacing: a factor of 1.5 must give 3, not 1.5.
  badge.transform().SetLocalScale({2, 1, 1});
  auto& pulse = badge.AddComponent<PingPong>();
  if (c.x > 0) {
    pulse.X = c.x;
    pulse.Y = c.y;
    pulse.time = c.time;
    pulse.effectType = c.ease;
  }
  // Read back from the component after the overrides, so the defaults case is checked against
  // whatever the component's defaults are.
  const float x = pulse.X, y = pulse.Y;
  const int half = static_cast<int>(std::lround(pulse.time * 60));
  panel.SetActive(true);

  for (int cycle = 0; cycle < 3; ++cycle) {
    Frames(half);
    ExpectVec(badge.transform().LocalScale(), {2 * x, y, 1}, 2e-3f);
    Frames(half);
    ExpectVec(badge.transform().LocalScale(), {2, 1, 1}, 2e-3f);
  }
  // Hiding and showing does not start a second pulse.
  panel.SetActive(false);
  panel.SetActive(true);
  EXPECT_EQ(tween::Count(badge), 1);

  // Stops part-way through a swell, where one more tick would change the scale; the zero tolerance
  // below then proves that nothing moved.
  Frames(half / 2);
  const Vec3 frozen = badge.transform().LocalScale();
  e.SetTimeScale(0);
  Seconds(1);
  ExpectVec(badge.transform().LocalScale(), frozen, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, PingPongPulse,
                         ::testing::Values(PulseCase{"Defaults", 0, 0, 0, tween::Ease::linear},
                                           PulseCase{"WideAndFlat", 1.5f, 0.5f, 0.5f,
                                                     tween::Ease::linear}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BobCase {
  const char* name;
  float y;  // 0: the default
  // The expected far height as a local y, not an offset: from -50, a `y` of 30 ends at 30, not at
  // -20.
  float far;
};

class LoopMoveTweenBob : public MotionTest, public ::testing::WithParamInterface<BobCase> {};

TEST_P(LoopMoveTweenBob, TravelsBetweenItsHeightAndTheFarEndOneWayPerSecond) {
  const BobCase& c = GetParam();
  GameObject& panel = HiddenPanel();
  GameObject& hand = Element("Hand", panel, {120, -50, 0});
  auto& bob = hand.AddComponent<LoopMoveTween>();
  if (c.y != 0) bob.y = c.y;
  panel.SetActive(true);
  auto pos = [&] { return hand.transform().LocalPosition(); };

  Seconds(0.5);  // linear: half-way
  ExpectVec(pos(), {120, (-50 + c.far) / 2, 0}, 0.05f);
  Seconds(0.5);
  ExpectVec(pos(), {120, c.far, 0}, 0.05f);
  Seconds(1);
  ExpectVec(pos(), {120, -50, 0}, 0.05f);
  // Three more one-second passes from the near end finish at the far end, at 5 s in all; an even
  // number would end back at -50.
  Seconds(3);
  ExpectVec(pos(), {120, c.far, 0}, 0.05f);
  // The repeats come from a single looping tween; one new tween per pass piling up would show
  // here.
  EXPECT_EQ(tween::Count(hand), 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, LoopMoveTweenBob,
                         ::testing::Values(BobCase{"Default", 0, 2}, BobCase{"Set", 30, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tethered::testing
