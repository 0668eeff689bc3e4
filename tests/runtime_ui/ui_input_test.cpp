// Hit tests, presses, buttons, taps and the touch list.
#include "tests/runtime_ui/ui_test_util.h"

namespace tethered::testing {
namespace {

// The centre of the default 1920x1080 screen. At that size one reference pixel is one screen
// pixel, so the offsets given to MakeImage can be added to it directly.
constexpr Vec2 kMiddle{960, 540};

// Refuses every point left of a screen x.
class LeftHalfMask : public Component, public RaycastFilter {
 public:
  float fromX = 0;
  bool WantsUpdate() const override { return false; }
  bool IsRaycastLocationValid(Vec2 p) override { return p.x >= fromX; }
};

// a covers x 660 to 1060, b covers 860 to 1260 and child covers 910 to 1010, so kMiddle (x 960)
// lies in all three and the tests can peel them off from the top.
class HitTestTest : public UiTest {
 protected:
  HitTestTest()
      : canvas(MakeCanvas()),
        a(MakeImage("a", canvas, {400, 400}, {-100, 0})),
        child(MakeImage("child", a, {100, 100}, {100, 0})),
        b(MakeImage("b", canvas, {400, 400}, {100, 0})) {}
  // Members are initialised in the order declared here, which makes it the creation order too.
  // With b declared before a, b would be the earlier sibling and lie underneath.
  GameObject& canvas;
  GameObject& a;
  GameObject& child;  // inside a, where a and b overlap
  GameObject& b;      // a later sibling of a: on top of a and its child
};

TEST_F(HitTestTest, LaterSiblingIsOnTopOfTheEarlierOnesWholeSubtree) {
  EXPECT_EQ(ui().HitTest(kMiddle), &b);
  // x 710 is inside a only and x 1210 inside b only. x 460 is left of both, and the canvas, which
  // has no graphic, is not a hit.
  EXPECT_EQ(ui().HitTest({kMiddle.x - 250, kMiddle.y}), &a);
  EXPECT_EQ(ui().HitTest({kMiddle.x + 250, kMiddle.y}), &b);
  EXPECT_EQ(ui().HitTest({kMiddle.x - 500, kMiddle.y}), nullptr);
}

TEST_F(HitTestTest, ElementsThatDoNotCatchLetTouchesThrough) {
  // raycastTarget and the active flag each take an element out of the search. With b out, child
  // comes before a, since a child lies above its parent.
  b.GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(ui().HitTest(kMiddle), &child);
  child.SetActive(false);
  EXPECT_EQ(ui().HitTest(kMiddle), &a);
  child.SetActive(true);
  b.GetComponent<Image>()->raycastTarget = true;
  b.SetActive(false);
  EXPECT_EQ(ui().HitTest(kMiddle), &child);
}

TEST_F(HitTestTest, RaycastFilterRefusesParts) {
  auto& mask = b.AddComponent<LeftHalfMask>();
  // b now accepts x from 1010 on. The middle at 960 is refused and goes on to child below, while
  // 1060 stays with b.
  mask.fromX = kMiddle.x + 50;
  EXPECT_EQ(ui().HitTest(kMiddle), &child);
  EXPECT_EQ(ui().HitTest({kMiddle.x + 100, kMiddle.y}), &b);
  mask.SetEnabled(false);
  EXPECT_EQ(ui().HitTest(kMiddle), &b);
}

TEST_F(HitTestTest, HigherCanvasOrderIsOnTopWhateverItsPlace) {
  // The fixture's canvas has order 0. Back is created after it and fills the screen, yet its -1
  // puts it under a and b.
  GameObject& popup = MakeCanvas("Popup", 5);
  GameObject& back = MakeCanvas("Back", -1);
  GameObject& cover = MakeImage("cover", popup, {50, 50});
  MakeImage("under", back, {1920, 1080});
  EXPECT_EQ(ui().HitTest(kMiddle), &cover);
  popup.SetActive(false);
  EXPECT_EQ(ui().HitTest(kMiddle), &b);
  EXPECT_EQ(ui().HitTest({100, 100}), back.Child(0));
}

TEST_F(UiTest, PressReachesTheElementAndItsParentsUpToTheButton) {
  std::vector<std::string> log;
  GameObject& canvas = MakeCanvas();
  GameObject& panel = MakeImage("panel", canvas, {800, 800});
  GameObject& button = MakeButton("button", panel, {300, 100});
  // The label has no UIRect, so it takes the button's whole rectangle. As a child it is on top,
  // and the press climbs from there.
  GameObject& label = e.CreateObject("label", &button);
  label.AddComponent<Text>().raycastTarget = true;
  for (GameObject* o : {&panel, &button, &label}) o->AddComponent<PointerLog>(&log);
  int clicks = 0;
  button.GetComponent<Button>()->AddListener([&] { ++clicks; });

  Click(kMiddle);
  // The walk starts at the hit label and ends at the button, so panel logs nothing although it is
  // the button's parent.
  EXPECT_EQ(log, (std::vector<std::string>{"down:label", "down:button", "up:label", "up:button"}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().CurrentSelected(), &button);

  // Pressed on the button, released on the panel beside it: no click.
  log.clear();
  ui().InjectTouch(0, kMiddle, TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(button.GetComponent<Button>()->Pressed());
  // The button spans x 810 to 1110 and the panel 560 to 1360, so x 1260 is off the one and still
  // on the other.
  ui().InjectTouch(0, {kMiddle.x + 300, kMiddle.y}, TouchPhase::Moved);
  Frames(1);
  ui().InjectTouch(0, {kMiddle.x + 300, kMiddle.y}, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.GetComponent<Button>()->Pressed());
  EXPECT_EQ(log.back(), "up:button");  // the release still goes where the press went
}

TEST_F(UiTest, NonInteractableButtonBlocksButDoesNothing) {
  std::vector<std::string> log;
  GameObject& canvas = MakeCanvas();
  GameObject& back = MakeButton("back", canvas, {1920, 1080});
  GameObject& front = MakeButton("front", canvas, {300, 100});
  back.AddComponent<PointerLog>(&log);
  int backClicks = 0, frontClicks = 0;
  back.GetComponent<Button>()->AddListener([&] { ++backClicks; });
  front.GetComponent<Button>()->AddListener([&] { ++frontClicks; });
  front.GetComponent<Button>()->interactable = false;
  // A marker that is not a button: if the refused press below changed the selection, even to null,
  // the check would show it.
  ui().SetSelected(&canvas);

  Click(kMiddle);
  EXPECT_EQ(frontClicks, 0);
  EXPECT_EQ(backClicks, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ui().CurrentSelected(), &canvas);

  front.GetComponent<Button>()->interactable = true;
  Click(kMiddle);
  EXPECT_EQ(frontClicks, 1);
  Click({100, 100});
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(ui().CurrentSelected(), &back);
}

TEST_F(UiTest, TapPressesDirectly) {
  std::vector<std::string> log;
  GameObject& canvas = MakeCanvas();
  GameObject& button = MakeButton("button", canvas, {300, 100});
  MakeImage("cover", canvas, {1920, 1080});  // would take any real touch
  button.AddComponent<PointerLog>(&log);
  int clicks = 0;
  auto& b = *button.GetComponent<Button>();
  b.AddListener([&] { ++clicks; });

  // Tap skips the hit test, so the cover does not matter. Down, click and up are all done when it
  // returns; no frame has to run.
  EXPECT_TRUE(ui().Tap(button));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"down:button", "up:button"}));
  EXPECT_EQ(ui().CurrentSelected(), &button);

  b.interactable = false;
  EXPECT_FALSE(ui().Tap(button));
  b.interactable = true;
  canvas.SetActive(false);
  EXPECT_FALSE(ui().Tap(button));
  EXPECT_EQ(clicks, 1);
  // Still the two entries of the first tap: a refused tap sends neither down nor up.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(UiTest, ClickHandlersMayChangeTheList) {
  GameObject& canvas = MakeCanvas();
  GameObject& button = MakeButton("button", canvas, {300, 100});
  auto& b = *button.GetComponent<Button>();
  int first = 0, added = 0;
  // Empties the list while the click is going through it, then uses its own captures again. The
  // click therefore has to keep its handlers alive apart from onClick.
  b.AddListener([&] {
    ++first;
    b.onClick.clear();
    b.AddListener([&] { ++added; });
  });
  // Runs although the handler before it cleared the list. The empty selection at the end proves
  // it, since a tap selects its button and only this call removes it.
  b.AddListener([&] { e.Destroy(button); });
  EXPECT_TRUE(ui().Tap(button));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 0);  // joins from the next click on
  Frames(1);
  EXPECT_EQ(ui().CurrentSelected(), nullptr);  // the selected button is gone
}

TEST_F(UiTest, TouchListPhases) {
  auto phases = [&] {
    std::vector<std::pair<int, TouchPhase>> out;
    for (auto& t : ui().Touches()) out.emplace_back(t.fingerId, t.phase);
    return out;
  };
  using P = std::vector<std::pair<int, TouchPhase>>;
  // A down and up inside one frame still shows both, one frame apart.
  ui().InjectTouch(3, {10, 10}, TouchPhase::Began);
  ui().InjectTouch(3, {10, 10}, TouchPhase::Ended);
  Frames(1);
  EXPECT_EQ(phases(), (P{{3, TouchPhase::Began}}));
  Frames(1);
  EXPECT_EQ(phases(), (P{{3, TouchPhase::Ended}}));
  Frames(1);
  EXPECT_TRUE(phases().empty());

  ui().InjectTouch(1, {100, 100}, TouchPhase::Began);
  Frames(1);
  ui().InjectTouch(1, {110, 100}, TouchPhase::Moved);
  // Both moves fall in one frame and are merged: the delta counts from the last frame's (100,
  // 100), giving (30, -10), not the (20, -10) of the second move.
  ui().InjectTouch(1, {130, 90}, TouchPhase::Moved);
  ui().InjectTouch(2, {500, 500}, TouchPhase::Began);
  Frames(1);
  EXPECT_EQ(phases(), (P{{1, TouchPhase::Moved}, {2, TouchPhase::Began}}));
  EXPECT_EQ(ui().Touches()[0].deltaPosition, (Vec2{30, -10}));
  EXPECT_EQ(ui().Touches()[0].position, (Vec2{130, 90}));
  Frames(1);
  EXPECT_EQ(phases(), (P{{1, TouchPhase::Stationary}, {2, TouchPhase::Stationary}}));
  ui().InjectTouch(7, {1, 1}, TouchPhase::Ended);  // never went down: ignored
  ui().InjectTouch(2, {500, 500}, TouchPhase::Canceled);
  Frames(1);
  EXPECT_EQ(phases(), (P{{1, TouchPhase::Stationary}, {2, TouchPhase::Canceled}}));
}

TEST_F(UiTest, CanceledTouchReleasesWithoutClicking) {
  GameObject& canvas = MakeCanvas();
  GameObject& button = MakeButton("button", canvas, {300, 100});
  int clicks = 0;
  button.GetComponent<Button>()->AddListener([&] { ++clicks; });
  ui().InjectTouch(0, kMiddle, TouchPhase::Began);
  Frames(1);
  // Same point as the press, where Ended would have clicked. Only the phase makes the difference.
  ui().InjectTouch(0, kMiddle, TouchPhase::Canceled);
  Frames(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.GetComponent<Button>()->Pressed());
}

TEST_F(UiTest, TwoFingersPressTwoButtons) {
  GameObject& canvas = MakeCanvas();
  GameObject& gas = MakeButton("gas", canvas, {200, 200}, {600, 0});
  GameObject& brake = MakeButton("brake", canvas, {200, 200}, {-600, 0});
  // The buttons are centred at x 1560 and 360. Each finger id keeps its own press, so lifting
  // finger 1 must leave gas held.
  ui().InjectTouch(0, {960 + 600, 540}, TouchPhase::Began);
  ui().InjectTouch(1, {960 - 600, 540}, TouchPhase::Began);
  Frames(1);
  EXPECT_TRUE(gas.GetComponent<Button>()->Pressed());
  EXPECT_TRUE(brake.GetComponent<Button>()->Pressed());
  ui().InjectTouch(1, {960 - 600, 540}, TouchPhase::Ended);
  Frames(1);
  EXPECT_TRUE(gas.GetComponent<Button>()->Pressed());
  EXPECT_FALSE(brake.GetComponent<Button>()->Pressed());
}

}  // namespace
}  // namespace tethered::testing

namespace tethered::testing {
namespace {

class Counter : public Component {
 public:
  int clicks = 0;
  void Count() { ++clicks; }
  TETHERED_OPERATIONS(Counter, {"Count", &Counter::Count})
};

TEST_F(UiTest, ButtonsReachOperationsByName) {
  GameObject& canvas = MakeCanvas();
  GameObject& b = MakeButton("b", canvas, {200, 100});
  auto& target = e.CreateObject("target").AddComponent<Counter>();
  b.GetComponent<Button>()->AddCall(target, "Count");
  // A name Counter does not offer. The tap still succeeds and the other call still runs; one error
  // naming it is logged.
  b.GetComponent<Button>()->AddCall(target, "Missing");
  ASSERT_TRUE(ui().Tap(b));
  EXPECT_EQ(target.clicks, 1);
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 1);
  EXPECT_TRUE(e.Get<Log>().Contains("Missing"));
  e.Destroy(target.gameObject());
  // After this step the object is gone, so target must not be read any more. The error count stays
  // at 1 because neither call reports a missing target.
  Frames(1);
  EXPECT_TRUE(ui().Tap(b));  // a gone target is skipped quietly
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Error), 1);
}

}  // namespace
}  // namespace tethered::testing
