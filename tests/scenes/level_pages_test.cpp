// The level scene's interface built in a scene of its own: initial states, every button through
// a real touch, several fingers on the driving controls, sizes and text that fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/key_focus.h"
#include "level/hud_gauges.h"
#include "level/level_result.h"
#include "platform/assets.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "runtime/render/font.h"
#include "scenes/level_pages.h"
#include "tests/fixture/game_harness.h"
#include "uimotion/drive_control_look.h"

namespace tethered {
namespace {

constexpr int kPagesScene = 90;

class LevelPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine& e = h.engine();
    e.Get<UISystem>().SetScreenSize({1280, 720});
    e.RegisterScene(kPagesScene, "LevelPagesTest", [this](Engine& en) {
      scenes::LevelPageActions a;
      auto count = [this](const char* name) { return [this, name] { ++calls[name]; }; };
      a.HideInstruction_1 = count("HideInstruction_1");
      a.HideInstruction_2 = count("HideInstruction_2");
      a.PauseClick = count("PauseClick");
      a.ResumeClick = count("ResumeClick");
      a.HomeClick = count("HomeClick");
      a.PauseRetryClick = count("PauseRetryClick");
      a.RetryClick = count("RetryClick");
      a.NextBtnClick = count("NextBtnClick");
      a.doubleCoins = count("doubleCoins");
      a.WatchVideoAndContinue = count("WatchVideoAndContinue");
      a.ClosePreLevelPopUp = count("ClosePreLevelPopUp");
      a.FailHomeClick = count("FailHomeClick");
      p = scenes::BuildLevelPages(en, a);
    });
    e.LoadSceneNow(kPagesScene);
    h.Frames(1);
  }

  UISystem& ui() { return h.engine().Get<UISystem>(); }
  VehicleSystem& vehicles() { return VehicleSystem::Of(h.engine()); }
  GameObject& Named(const std::string& name) {
    GameObject* o = h.FindAny(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  Vec2 Centre(const std::string& name) {
    Rect r = ui().ScreenRect(Named(name));
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void Down(int finger, const std::string& name) {
    ui().InjectTouch(finger, Centre(name), TouchPhase::Began);
    h.Frames(1);
  }
  void Up(int finger, const std::string& name) {
    ui().InjectTouch(finger, Centre(name), TouchPhase::Ended);
    h.Frames(1);
  }
  // Every element of the canvas, shown or not.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    std::vector<GameObject*> stack{p.canvas};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      for (T* c : o->GetComponents<T>()) out.push_back(c);
      for (GameObject* c : o->Children()) stack.push_back(c);
    }
    return out;
  }

  testing::GameHarness h;
  scenes::LevelPages p;
  std::map<std::string, int> calls;
};

TEST_F(LevelPagesTest, StartsWithTheHudShownAndEveryPageHidden) {
  struct Case {
    const char* name;
    GameObject* field;
    bool active;
  };
  const Case cases[] = {
      {"instruction_1", p.instruction_1, false},
      {"instruction_2", p.instruction_2, false},
      {"help", p.help, false},
      {"handHelp", p.handHelp, false},
      {"countDownTxt", &p.countDownTxt->gameObject(), false},
      {"levelCompletePage", p.levelCompletePage, false},
      {"levelFailPage", p.levelFailPage, false},
      {"pausePage", p.pausePage, false},
      {"preLevelFailPage", p.preLevelFailPage, false},
      {"loading", p.loading, false},
      {"outOfTimeTxt", &p.outOfTimeTxt->gameObject(), false},
      {"controls", p.controls, true},
      {"Speedometer", p.speedometer, true},
      {"ChainGauge", p.chainGauge, true},
      {"timeToReachText", &p.timeToReachText->gameObject(), true},
      {"totalCoins", &p.totalCoins->gameObject(), true},
      {"aiSpeedTxtDescription", &p.aiSpeedTxtDescription->gameObject(), true},
      {"PauseClick", p.pauseButton, true},
      {"screenFader", &p.screenFader->gameObject(), true},
      // Inside their hidden pages, ready for when the page shows.
      {"youCrashed", p.youCrashed, true},
      {"timeUp", p.timeUp, false},
      {"continueBtn", p.continueBtn, true},
      {"DoubleMyCoinsPopUP", p.doubleCoinsPopup, true},
      {"levelRewardTxt", &p.levelRewardTxt->gameObject(), true},
      {"totalScoreTxt", &p.totalScoreTxt->gameObject(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.field, nullptr);
    EXPECT_EQ(c.field->Name(), c.name);
    EXPECT_EQ(&Named(c.name), c.field);  // the only object of that name
    EXPECT_EQ(c.field->ActiveSelf(), c.active);
  }
  EXPECT_EQ(p.failTotalCoinsText->gameObject().Name(), "totalCoinsText");
  EXPECT_TRUE(p.failTotalCoinsText->gameObject().ActiveSelf());
  EXPECT_TRUE(p.completeTotalCoinsText->gameObject().ActiveSelf());
  EXPECT_NE(p.doubleCoinsPopup->FindChild("doubleCoins"), nullptr);
  EXPECT_NE(p.continueBtn->FindChild("WatchVideoAndContinue"), nullptr);
  // Continuing plays no advert, so the popup promises none; each message says what it gives.
  for (Text* t : All<Text>())
    for (GameObject* o = &t->gameObject(); o; o = o->Parent())
      if (o == p.preLevelFailPage) {
        EXPECT_EQ(t->text.find("video"), std::string::npos) << t->text;
        break;
      }
  Text* crashedOffer = p.youCrashed->FindChild("Offer")->GetComponent<Text>();
  Text* timeUpOffer = p.timeUp->FindChild("Offer")->GetComponent<Text>();
  EXPECT_NE(crashedOffer->text, timeUpOffer->text);
  EXPECT_NE(timeUpOffer->text.find("40 s"), std::string::npos);
  // The read-outs come and go with the driving controls.
  EXPECT_EQ(p.speedometer->Parent(), p.controls);
  EXPECT_EQ(p.chainGauge->Parent(), p.controls);
  EXPECT_NE(p.speedometer->GetComponent<Speedometer>(), nullptr);
  EXPECT_NE(p.chainGauge->GetComponent<ChainGauge>(), nullptr);
  // The fader is see-through and lets touches by.
  EXPECT_EQ(p.screenFader->CanvasAlpha(), 0);
  EXPECT_FALSE(p.screenFader->raycastTarget);
  ASSERT_GE(p.celebration.size(), 3u);
  for (GameObject* o : p.celebration) EXPECT_FALSE(o->ActiveSelf()) << o->Name();
}

TEST_F(LevelPagesTest, EveryButtonRunsItsOwnActionOnceWhenTouched) {
  struct Case {
    const char* button;
    GameObject* page;  // shown first; null for the HUD
  };
  const Case cases[] = {
      {"HideInstruction_1", p.instruction_1},
      {"HideInstruction_2", p.instruction_2},
      {"PauseClick", nullptr},
      {"ResumeClick", p.pausePage},
      {"HomeClick", p.pausePage},
      {"PauseRetryClick", p.pausePage},
      {"RetryClick", p.levelFailPage},
      {"FailHomeClick", p.levelFailPage},
      {"NextBtnClick", p.levelCompletePage},
      {"doubleCoins", p.levelCompletePage},
      {"WatchVideoAndContinue", p.preLevelFailPage},
      {"ClosePreLevelPopUp", p.preLevelFailPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    calls.clear();
    if (c.page) c.page->SetActive(true);
    // The celebration is up whenever the result page is; it must not get in the way.
    for (GameObject* o : p.celebration) o->SetActive(c.page == p.levelCompletePage);
    h.Run(0.6);  // the panel has grown in
    ASSERT_TRUE(Named(c.button).ActiveInHierarchy());
    ASSERT_NE(Named(c.button).GetComponent<Button>(), nullptr);
    Down(0, c.button);
    Up(0, c.button);
    EXPECT_EQ(calls, (std::map<std::string, int>{{c.button, 1}}));
    if (c.page) c.page->SetActive(false);
  }
}

// Pausing stops the clock first and then shows the page: it must still grow in and answer.
// Each page that asks the player something has the menu's ring: the keys reach exactly its
// buttons, the ring shows on the chosen one and Enter presses it; with no page up the keys are
// not the ring's (they drive).
TEST_F(LevelPagesTest, EveryPageHasTheFocusRingOverItsOwnButtons) {
  struct Case {
    GameObject* page;
    std::vector<std::string> buttons;  // sorted
  };
  const Case cases[] = {
      {p.instruction_1, {"HideInstruction_1"}},
      {p.instruction_2, {"HideInstruction_2"}},
      {p.pausePage, {"HomeClick", "PauseRetryClick", "ResumeClick"}},
      {p.preLevelFailPage, {"ClosePreLevelPopUp", "WatchVideoAndContinue"}},
      {p.levelCompletePage, {"NextBtnClick", "doubleCoins"}},
      {p.levelFailPage, {"FailHomeClick", "RetryClick"}},
  };
  Engine& e = h.engine();
  KeyFocus* ring = KeyFocus::_instance.get();
  ASSERT_NE(ring, nullptr);
  EXPECT_FALSE(KeyFocus::Move(e, FocusMove::Down)) << "no page: the keys drive";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page->Name());
    c.page->SetActive(true);
    h.Run(1);  // the page has popped in
    std::vector<std::string> reachable;
    for (GameObject* o : ring->Reachable()) reachable.push_back(o->Name());
    std::sort(reachable.begin(), reachable.end());
    EXPECT_EQ(reachable, c.buttons);
    // Every button is reached by the arrows alone.
    std::set<std::string> visited;
    for (FocusMove m : {FocusMove::Down, FocusMove::Up, FocusMove::Down, FocusMove::Right,
                        FocusMove::Left, FocusMove::Down, FocusMove::Down, FocusMove::Up}) {
      ASSERT_TRUE(KeyFocus::Move(e, m));
      if (ring->Focused()) visited.insert(ring->Focused()->Name());
    }
    EXPECT_EQ(std::vector<std::string>(visited.begin(), visited.end()), c.buttons);
    h.Frames(1);
    EXPECT_TRUE(ring->ring->ActiveInHierarchy()) << "the player sees the chosen one";
    const std::string chosen = ring->Focused()->Name();
    const int before = calls[chosen];
    ASSERT_TRUE(KeyFocus::Press(e));
    h.Frames(1);
    EXPECT_EQ(calls[chosen], before + 1) << chosen;
    c.page->SetActive(false);
    h.Frames(1);
    EXPECT_FALSE(KeyFocus::Move(e, FocusMove::Down));
    EXPECT_FALSE(ring->ring->ActiveInHierarchy());
  }
}

TEST_F(LevelPagesTest, PausePageWorksWithTimeStopped) {
  h.engine().SetTimeScale(0);
  p.pausePage->SetActive(true);
  h.Run(0.6);
  EXPECT_NEAR(Named("pausePage").FindChild("Panel")->transform().LocalScale().x, 1, 1e-3);
  Down(0, "ResumeClick");
  Up(0, "ResumeClick");
  EXPECT_EQ(calls, (std::map<std::string, int>{{"ResumeClick", 1}}));
}

TEST_F(LevelPagesTest, PagesKeepTouchesFromTheControlsBehindThem) {
  p.pausePage->SetActive(true);
  h.Run(0.6);
  Down(0, "GasPedal");
  EXPECT_EQ(vehicles().Gas(), 0);
  Up(0, "GasPedal");
  Down(1, "PauseClick");  // the pause button is under the page's dimmer too
  Up(1, "PauseClick");
  EXPECT_TRUE(calls.empty());
}

TEST_F(LevelPagesTest, SeveralFingersDriveAtOnce) {
  auto held = [&](const char* name) { return Named(name).GetComponent<HoldLook>()->Held(); };
  Down(1, "GasPedal");
  Down(2, "SteerLeft");
  EXPECT_EQ(vehicles().Gas(), 1);
  EXPECT_LT(vehicles().Steer(), 0);
  EXPECT_TRUE(held("GasPedal"));
  EXPECT_TRUE(held("SteerLeft"));

  Up(2, "SteerLeft");  // the steering finger lifts: gas stays
  EXPECT_EQ(vehicles().Gas(), 1);
  EXPECT_EQ(vehicles().Steer(), 0);
  EXPECT_FALSE(held("SteerLeft"));
  EXPECT_TRUE(held("GasPedal"));

  Down(3, "SteerRight");
  Down(4, "BrakePedal");
  EXPECT_GT(vehicles().Steer(), 0);
  EXPECT_EQ(vehicles().Brake(), 1);
  Up(1, "GasPedal");  // the gas finger lifts: steering and brake stay
  EXPECT_EQ(vehicles().Gas(), 0);
  EXPECT_GT(vehicles().Steer(), 0);
  EXPECT_EQ(vehicles().Brake(), 1);
  Up(3, "SteerRight");
  Up(4, "BrakePedal");
  EXPECT_EQ(vehicles().Steer(), 0);
  EXPECT_EQ(vehicles().Brake(), 0);
}

// Keys, and anything else that holds a kind of control in the driving state, light the control
// as a finger on it does.
TEST_F(LevelPagesTest, ControlsLightForWhateverHoldsThem) {
  struct Case {
    const char* what;
    std::function<void(bool)> hold;
    std::vector<const char*> lit;
  };
  const Case cases[] = {
      {"gas key", [&](bool on) { vehicles().SetKeyboardInput({.gas = on}); }, {"GasPedal"}},
      {"brake and left keys",
       [&](bool on) { vehicles().SetKeyboardInput({.brake = on, .left = on}); },
       {"BrakePedal", "SteerLeft"}},
      {"right held elsewhere",
       [&](bool on) { vehicles().PressControl(DriveKind::Right, on); },
       {"SteerRight"}},
  };
  const char* controls[] = {"GasPedal", "BrakePedal", "SteerLeft", "SteerRight"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.hold(true);
    h.Frames(1);
    for (const char* name : controls) {
      const bool lit = std::find_if(c.lit.begin(), c.lit.end(), [&](const char* n) {
                         return std::string(n) == name;
                       }) != c.lit.end();
      auto* look = Named(name).GetComponent<HoldLook>();
      EXPECT_EQ(look->Held(), lit) << name;
      EXPECT_EQ(Named(name).GetComponent<Image>()->color.b, lit ? look->held.b : look->idle.b)
          << name;
      EXPECT_EQ(Named(name).transform().LocalScale().x, lit ? look->heldScale : 1) << name;
    }
    c.hold(false);
    h.Frames(1);
    for (const char* name : controls) EXPECT_FALSE(Named(name).GetComponent<HoldLook>()->Held());
  }
}

TEST_F(LevelPagesTest, TwoFingersOnOneControlHoldItUntilBothLift) {
  Down(1, "GasPedal");
  Down(2, "GasPedal");
  Up(1, "GasPedal");
  EXPECT_EQ(vehicles().Gas(), 1);
  EXPECT_TRUE(Named("GasPedal").GetComponent<HoldLook>()->Held());
  Up(2, "GasPedal");
  EXPECT_EQ(vehicles().Gas(), 0);
  EXPECT_FALSE(Named("GasPedal").GetComponent<HoldLook>()->Held());
}

TEST_F(LevelPagesTest, HidingTheControlsLetsGoOfThem) {
  Down(1, "GasPedal");
  Down(2, "SteerRight");
  p.controls->SetActive(false);
  EXPECT_EQ(vehicles().Gas(), 0);
  EXPECT_EQ(vehicles().Steer(), 0);
  p.controls->SetActive(true);
  h.Frames(1);
  EXPECT_FALSE(Named("GasPedal").GetComponent<HoldLook>()->Held());
  EXPECT_EQ(Named("GasPedal").transform().LocalScale().x, 1);
  // The fingers that were down lift later without upsetting anything.
  Up(1, "GasPedal");
  Up(2, "SteerRight");
  Down(3, "GasPedal");
  EXPECT_EQ(vehicles().Gas(), 1);
}

TEST_F(LevelPagesTest, GearSelectorStepsThroughTheGearsAndShowsTheCurrentOne) {
  Text* letter = Named("GearSelector").FindChild("Gear")->GetComponent<Text>();
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->text, "D");
  const std::pair<Gear, const char*> steps[] = {
      {Gear::Neutral, "N"}, {Gear::Reverse, "R"}, {Gear::Forward, "D"}};
  for (const auto& [gear, shown] : steps) {
    Down(0, "GearSelector");
    Up(0, "GearSelector");
    EXPECT_EQ(vehicles().CurrentGear(), gear);
    EXPECT_EQ(letter->text, shown);
  }
  vehicles().SelectGear(Gear::Reverse);  // changed elsewhere: the read-out follows
  h.Frames(1);
  EXPECT_EQ(letter->text, "R");
}

// On a wide and on a squarer screen: every button and control is on the screen, at least 48
// reference pixels each way, and the controls are thumb-sized.
TEST_F(LevelPagesTest, ButtonsAreLargeEnoughAndOnTheScreen) {
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{800, 600}, Vec2{2400, 1080}}) {
    ui().SetScreenSize(screen);
    const float s = ui().Scale();
    std::vector<GameObject*> targets;
    for (Button* b : All<Button>()) targets.push_back(&b->gameObject());
    for (DriveButton* b : All<DriveButton>()) targets.push_back(&b->gameObject());
    for (GearSelector* b : All<GearSelector>()) targets.push_back(&b->gameObject());
    ASSERT_EQ(targets.size(), 17u);  // 12 page buttons, 4 driving controls, the gear
    for (GameObject* o : targets) {
      SCOPED_TRACE(o->Name() + " at " + std::to_string(int(screen.x)) + "x" +
                   std::to_string(int(screen.y)));
      Rect r = ui().ScreenRect(*o);
      EXPECT_GE(r.w / s, 48);
      EXPECT_GE(r.h / s, 48);
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.w, screen.x + 0.5f);
      EXPECT_LE(r.y + r.h, screen.y + 0.5f);
      if (!o->GetComponent<Button>()) {
        EXPECT_GE(r.w / s, 200);
        EXPECT_GE(r.h / s, 170);
      }
    }
  }
}

// The speed and chain read-outs lie between the steering and the pedals, overlapping neither,
// and low on the screen, under the road ahead.
TEST_F(LevelPagesTest, ReadOutsSitBetweenTheControlsBelowTheRoadAhead) {
  auto overlap = [](Rect a, Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{800, 600}, Vec2{2400, 1080}}) {
    SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
    ui().SetScreenSize(screen);
    for (GameObject* readout : {p.speedometer, p.chainGauge}) {
      Rect r = ui().ScreenRect(*readout);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.y + r.h, screen.y * 0.36f) << readout->Name();
      for (const char* control :
           {"SteerLeft", "SteerRight", "BrakePedal", "GasPedal", "GearSelector"})
        EXPECT_FALSE(overlap(r, ui().ScreenRect(Named(control)))) << readout->Name() << control;
    }
    EXPECT_FALSE(overlap(ui().ScreenRect(*p.speedometer), ui().ScreenRect(*p.chainGauge)));
  }
}

// Each label laid out with the game's fonts stays inside its box, with the longest values the
// game writes into it.
TEST_F(LevelPagesTest, EveryTextFitsItsBox) {
  render::Font regular, bold;
  std::string err;
  ASSERT_TRUE(regular.Load(AssetPath("fonts/DejaVuSans.ttf").string(), &err)) << err;
  ASSERT_TRUE(bold.Load(AssetPath("fonts/DejaVuSans-Bold.ttf").string(), &err)) << err;
  p.timeToReachText->text = std::string("10:00");
  p.aiSpeedTxtDescription->text = "Ai Speed is 120 Maintain The Same Speed.";
  for (Text* t : {p.totalCoins, p.levelRewardTxt, p.totalScoreTxt, p.completeTotalCoinsText,
                  p.failTotalCoinsText})
    t->text = std::to_string(999999);
  p.countDownTxt->text = std::string("GO.!");
  p.speedTxt->text = "188";
  p.computerSpeedTxt->text = "COMPUTER 188";
  p.speedCueTxt->text = "SAME SPEED";
  p.chainWord->text = "TEARING!";
  // The longest of what the fail page says, whatever ended the run.
  for (const char* cause : {"chain", "crash", "timeout", ""}) {
    const FailReason r = FailReasonFor(cause);
    for (auto [label, text] :
         {std::pair{p.failHeadingTxt, r.heading}, std::pair{p.failReasonTxt, r.reason},
          std::pair{p.failAdviceTxt, r.advice}})
      if (std::string(text).size() > label->text.size()) label->text = text;
  }
  for (Vec2 screen : {Vec2{1280, 720}, Vec2{800, 600}}) {
    ui().SetScreenSize(screen);
    const float s = ui().Scale();
    int checked = 0;
    for (Text* t : All<Text>()) {
      SCOPED_TRACE(t->gameObject().Name() + " \"" + t->text + "\"");
      Rect r = ui().ScreenRect(t->gameObject());
      render::Font& font = t->bold ? bold : regular;
      const float px = t->fontSize * s;
      // Glyph boxes carry the distance padding around the ink.
      const float slack = render::Font::kPadding * px / render::Font::kBakeSize + 1;
      auto glyphs = render::LayoutText(font, t->text, px, r, t->alignment);
      for (const auto& g : glyphs) {
        EXPECT_GE(g.x0, r.x - slack);
        EXPECT_LE(g.x1, r.x + r.w + slack);
        EXPECT_GE(g.y0, r.y - slack);
        EXPECT_LE(g.y1, r.y + r.h + slack);
      }
      checked += glyphs.empty() ? 0 : 1;
    }
    EXPECT_GT(checked, 40);
    // At its biggest the count-down still fits the screen.
    p.countDownTxt->transform().SetLocalScale({3, 3, 1});
    Rect r = ui().ScreenRect(p.countDownTxt->gameObject());
    auto glyphs =
        render::LayoutText(bold, "GO.!", p.countDownTxt->fontSize * s * 3, r, TextAlign::Center);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_GE(glyphs.front().x0, 0);
    EXPECT_LE(glyphs.back().x1, screen.x);
    p.countDownTxt->transform().SetLocalScale({1, 1, 1});
  }
}

}  // namespace
}  // namespace tethered
