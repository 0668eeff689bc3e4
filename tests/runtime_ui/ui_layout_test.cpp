// Element rectangles, canvas scaling and cross-fades.
#include "tests/runtime_ui/ui_test_util.h"

namespace tethered::testing {
namespace {

// Rectangles are in screen pixels, with x and y at the lower-left corner and y growing upwards: in
// the first case corner starts at 1920 - 200 = 1720 and 1080 - 100 = 980.
struct ScreenCase {
  Vec2 screen;
  float scale;
  Rect corner;  // 200x100 element in the top-right corner
  Rect middle;  // 300x300 element 100 px right of the middle
};

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CanvasScaleTest, FitsTheReferenceAndKeepsEdges) {
  const auto& c = GetParam();
  ui().SetScreenSize(c.screen);
  GameObject& canvas = MakeCanvas();
  GameObject& corner = MakeImage("corner", canvas, {200, 100});
  auto* r = corner.GetComponent<UIRect>();
  // With anchor and pivot both at (1, 1) and position 0, the element's top-right corner sits on
  // the canvas's top-right corner at every screen size.
  r->anchor = {1, 1};
  r->pivot = {1, 1};
  GameObject& middle = MakeImage("middle", canvas, {300, 300}, {100, 0});
  EXPECT_NEAR(ui().Scale(), c.scale, 1e-5f);
  ExpectRect(ui().ScreenRect(corner), c.corner);
  ExpectRect(ui().ScreenRect(middle), c.middle);
  // The corner element is still under a touch at the screen's corner.
  EXPECT_EQ(ui().HitTest({c.screen.x - 1, c.screen.y - 1}), &corner);
}

// The expected scale is the smaller of width / 1920 and height / 1080, so the whole reference area
// fits. At 800x600 that is 0.4167 and the canvas is 1920x1440 units, so middle starts 720 - 150 =
// 570 units up and is 300 * 0.4167 = 125 px wide.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaleTest,
    ::testing::Values(ScreenCase{{1920, 1080}, 1, {1720, 980, 200, 100}, {910, 390, 300, 300}},
                      ScreenCase{{1280, 720},
                                 2.0f / 3,
                                 {1280 - 400.0f / 3, 720 - 200.0f / 3, 400.0f / 3, 200.0f / 3},
                                 {(960 + 100 - 150) * 2.0f / 3, 390 * 2.0f / 3, 200, 200}},
                      ScreenCase{{2400, 1080}, 1, {2200, 980, 200, 100}, {1150, 390, 300, 300}},
                      // 4:3: the width decides and the canvas grows taller than the reference.
                      ScreenCase{{800, 600},
                                 800.0f / 1920,
                                 {800 - 200 * 800.0f / 1920, 600 - 100 * 800.0f / 1920,
                                  200 * 800.0f / 1920, 100 * 800.0f / 1920},
                                 {910 * 800.0f / 1920, 570 * 800.0f / 1920, 125, 125}}),
    [](const auto& info) {
      // Cast to int because to_string on a float writes a decimal point, which a gtest case name
      // may not hold.
      return std::to_string(static_cast<int>(info.param.screen.x)) + "x" +
             std::to_string(static_cast<int>(info.param.screen.y));
    });

TEST_F(UiTest, DefaultScreenIsTheReference) {
  EXPECT_EQ(ui().ScreenSize(), (Vec2{1920, 1080}));
  // One side of 0 is enough to refuse the size: the old one stays as a whole and a warning is
  // logged.
  ui().SetScreenSize({0, 500});
  EXPECT_EQ(ui().ScreenSize(), (Vec2{1920, 1080}));
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), 1);
}

TEST_F(UiTest, ParentScaleShrinksChildrenAroundThePivot) {
  GameObject& canvas = MakeCanvas();
  GameObject& button = MakeImage("button", canvas, {400, 200});
  GameObject& label = MakeImage("label", button, {100, 50}, {100, 0});
  ExpectRect(ui().ScreenRect(label), {960 + 100 - 50, 540 - 25, 100, 50});
  // Halving the button halves the label's offset as well as its size: the centre moves from 960 +
  // 100 to 960 + 50, and 100x50 becomes 50x25.
  button.transform().SetLocalScale({0.5f, 0.5f, 1});
  ExpectRect(ui().ScreenRect(button), {860, 490, 200, 100});
  ExpectRect(ui().ScreenRect(label), {960 + 50 - 25, 540 - 12.5f, 50, 25});
}

TEST_F(UiTest, ElementWithoutARectCoversItsParent) {
  GameObject& canvas = MakeCanvas();
  GameObject& page = e.CreateObject("page", &canvas);
  page.transform().SetLocalPosition({-1920, 0, 0});  // a page slid off to the left
  GameObject& back = MakeImage("back", page, {100, 100});
  back.GetComponent<UIRect>()->anchor = {0, 0};
  back.GetComponent<UIRect>()->pivot = {0, 0};
  // Without a UIRect the page has its parent's size, shifted by its own position. Children are
  // placed from the shifted rectangle, and nothing is clamped to the screen.
  ExpectRect(ui().ScreenRect(page), {-1920, 0, 1920, 1080});
  ExpectRect(ui().ScreenRect(back), {-1920, 0, 100, 100});
  ExpectRect(ui().ScreenRect(e.CreateObject("loose")), {0, 0, 0, 0});  // not on a canvas
}

TEST_F(UiTest, CrossFadeOnUnscaledTimeRunsWhilePaused) {
  GameObject& canvas = MakeCanvas();
  auto& fast = *MakeImage("fast", canvas, {10, 10}).GetComponent<Image>();
  auto& slow = *MakeImage("slow", canvas, {10, 10}).GetComponent<Image>();
  // The last argument of CrossFadeAlpha picks the clock. At scale 0 the unscaled fade runs on,
  // while the scaled one waits at 1 and starts from there once the scale is back.
  e.SetTimeScale(0);
  fast.CrossFadeAlpha(0, 1, true);
  slow.CrossFadeAlpha(0, 1, false);
  Seconds(0.5);
  EXPECT_NEAR(fast.CanvasAlpha(), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(slow.CanvasAlpha(), 1);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(fast.CanvasAlpha(), 0);
  EXPECT_FLOAT_EQ(fast.color.a, 1);  // the colour is not the fade's business
  e.SetTimeScale(1);
  Seconds(0.25);
  EXPECT_NEAR(slow.CanvasAlpha(), 0.75f, 1e-3f);
}

TEST_F(UiTest, CrossFadeReplacedZeroTimeAndHidden) {
  GameObject& canvas = MakeCanvas();
  GameObject& obj = MakeImage("label", canvas, {10, 10});
  auto& g = *obj.GetComponent<Image>();
  g.CrossFadeAlpha(0, 1, false);
  Seconds(0.5);
  // The first fade stands at 0.5 here, so halfway through the second the alpha is 0.5 + 0.5 / 2 =
  // 0.75.
  g.CrossFadeAlpha(1, 0.5, false);  // from where the first one got to
  Seconds(0.25);
  EXPECT_NEAR(g.CanvasAlpha(), 0.75f, 1e-3f);
  Seconds(1);
  EXPECT_FLOAT_EQ(g.CanvasAlpha(), 1);  // the first one no longer pulls it down
  g.CrossFadeAlpha(0.2f, 0, true);
  EXPECT_FLOAT_EQ(g.CanvasAlpha(), 0.2f);
  // A hidden element cannot animate: it takes the value at once.
  obj.SetActive(false);
  g.CrossFadeAlpha(1, 0.5, true);
  EXPECT_FLOAT_EQ(g.CanvasAlpha(), 1);
}

TEST_F(UiTest, CrossFadeOfADestroyedGraphic) {
  GameObject& canvas = MakeCanvas();
  GameObject& obj = MakeImage("label", canvas, {10, 10});
  auto& other = *MakeImage("other", canvas, {10, 10}).GetComponent<Image>();
  obj.GetComponent<Image>()->CrossFadeAlpha(0, 1, true);
  other.CrossFadeAlpha(0, 1, true);
  Seconds(0.2);
  // The fade has 0.8 s to go when its graphic is destroyed. It has to end without an error and
  // without holding up the other fade.
  e.Destroy(obj);
  Seconds(1);
  EXPECT_FLOAT_EQ(other.CanvasAlpha(), 0);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 0);
}

TEST_F(UiTest, PixelScaleFollowsTheCanvasAndEveryParentsScale) {
  ui().SetScreenSize({1280, 720});
  GameObject& canvas = MakeCanvas();
  GameObject& popup = MakeImage("popup", canvas, {800, 600});
  GameObject& label = MakeImage("label", popup, {400, 100});
  EXPECT_NEAR(ui().PixelScale(label), 2.0f / 3, 1e-5f);
  popup.transform().SetLocalScale({0.5f, 0.5f, 1});  // growing in
  // The sign is dropped and the 0.8 counts, not the 1: 2/3 * 0.5 * 0.8 = 0.267.
  label.transform().SetLocalScale({-1, 0.8f, 1});    // mirrored and squashed
  EXPECT_NEAR(ui().PixelScale(popup), 1.0f / 3, 1e-5f);
  EXPECT_NEAR(ui().PixelScale(label), 2.0f / 3 * 0.5f * 0.8f, 1e-5f);
  // What the renderer walks carries the same scale.
  float walked = -1;
  ui().ForEachElement([&](GameObject& o, const Rect&, float s) {
    if (&o == &label) walked = s;
  });
  EXPECT_NEAR(walked, ui().PixelScale(label), 1e-6f);
  popup.transform().SetLocalScale({0, 0, 1});
  EXPECT_EQ(ui().PixelScale(label), 0);
  EXPECT_EQ(ui().PixelScale(e.CreateObject("loose")), 0);
}

}  // namespace
}  // namespace tethered::testing
