// Looking round the garage's vehicle by dragging on the stage, in the real menu scene.
#include <gtest/gtest.h>

#include "camera/garage_look.h"
#include "frontend/upgrade.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

using testing::GameHarness;

class GarageLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.BootToMenu();
    game.engine().Get<UISystem>().SetScreenSize({1920, 1080});
    ASSERT_TRUE(game.Press("Play"));
    game.Run(1);
    GameObject* page = game.FindAny("upgradePage");
    ASSERT_NE(page, nullptr);
    look = page->GetComponent<GarageLook>();
    ASSERT_NE(look, nullptr);
    garage = game.FindAny("GarageCamera");
    eye = game.FindAny("GarageLookCamera");
    pivot = game.FindAny("GarageLookPivot");
    ASSERT_TRUE(garage && eye && pivot);
  }
  // A finger down on the stage between the arrows, moved right by `dx` pixels a frame.
  void Drag(float dx, int frames) {
    UISystem& ui = game.engine().Get<UISystem>();
    Vec2 at{960, 600};
    ui.InjectTouch(0, at, TouchPhase::Began);
    game.Frames(2);
    for (int i = 0; i < frames; ++i) {
      at.x += dx;
      ui.InjectTouch(0, at, TouchPhase::Moved);
      game.Frames(1);
    }
    ui.InjectTouch(0, at, TouchPhase::Ended);
    game.Frames(1);
  }
  float FromPivot(GameObject* o) {
    return (o->transform().Position() - pivot->transform().Position()).Length();
  }

  GameHarness game;
  GarageLook* look = nullptr;
  GameObject *garage = nullptr, *eye = nullptr, *pivot = nullptr;
};

TEST_F(GarageLookTest, ADragLooksRoundFromWhereTheGarageCameraStands) {
  EXPECT_FALSE(look->Looking());
  const Vec3 standing = garage->transform().Position();
  UISystem& ui = game.engine().Get<UISystem>();
  ui.InjectTouch(0, {960, 600}, TouchPhase::Began);
  game.Frames(2);
  ASSERT_TRUE(look->Looking());
  // Taken over without a jump: the same place and the same way.
  EXPECT_LT((eye->transform().Position() - standing).Length(), 0.01f);
  const Vec3 f0 = eye->transform().Forward(), f1 = garage->transform().Forward();
  EXPECT_GT(f0.x * f1.x + f0.y * f1.y + f0.z * f1.z, 0.9999f);
  ui.InjectTouch(0, {960, 600}, TouchPhase::Ended);
  game.Frames(1);

  Drag(20, 10);
  game.Run(1);  // and coasts to a stop
  EXPECT_TRUE(look->Looking());
  EXPECT_GT((eye->transform().Position() - standing).Length(), 2.0f);
  EXPECT_NEAR(FromPivot(eye), FromPivot(garage), 0.01f);  // round the vehicle, not away
  EXPECT_LT((garage->transform().Position() - standing).Length(), 0.001f);
}

TEST_F(GarageLookTest, TheLookStaysInsideTheGarage) {
  // The bus's far viewpoint, then a long hard swipe: the walls stand close behind the turntable.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(game.Press("NextCar"));
    game.Run(1.5);
  }
  ASSERT_EQ(Upgrade::_instance.get()->carIndex, 5);
  ASSERT_GT(FromPivot(garage), 25.5f);
  Drag(60, 30);
  game.Run(2);
  ASSERT_TRUE(look->Looking());
  EXPECT_LT(FromPivot(eye), 25.5f);
  EXPECT_GT(eye->transform().Position().z, pivot->transform().Position().z);  // still in front
}

TEST_F(GarageLookTest, BrowsingOrLeavingGivesTheViewBack) {
  Drag(20, 5);
  ASSERT_TRUE(look->Looking());
  const int shown = Upgrade::_instance.get()->carIndex;
  ASSERT_TRUE(game.Press("NextCar"));
  game.Run(1.5);
  ASSERT_NE(Upgrade::_instance.get()->carIndex, shown);
  EXPECT_FALSE(look->Looking());

  Drag(20, 5);
  ASSERT_TRUE(look->Looking());
  ASSERT_TRUE(game.Press("Back"));
  game.Run(1);
  EXPECT_FALSE(look->Looking());
}

TEST_F(GarageLookTest, ATouchOnAButtonDoesNotLook) {
  // The next arrow lies over the stage and takes the touch itself.
  GameObject* next = game.Find("NextCar");
  ASSERT_NE(next, nullptr);
  const int before = Upgrade::_instance.get()->carIndex;
  Rect r = game.engine().Get<UISystem>().ScreenRect(*next);
  Vec2 middle{r.x + r.w / 2, r.y + r.h / 2};
  UISystem& ui = game.engine().Get<UISystem>();
  ui.InjectTouch(0, middle, TouchPhase::Began);
  game.Frames(2);
  ui.InjectTouch(0, {middle.x - 200, middle.y}, TouchPhase::Moved);
  game.Frames(2);
  ui.InjectTouch(0, {middle.x - 200, middle.y}, TouchPhase::Ended);
  game.Frames(2);
  EXPECT_FALSE(look->Looking());
  EXPECT_EQ(Upgrade::_instance.get()->carIndex, before);  // released off the arrow
}

}  // namespace
}  // namespace tethered
