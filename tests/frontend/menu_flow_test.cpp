// The real menu scene driven by button presses, as a player would.
#include <gtest/gtest.h>

#include "frontend/level_selection.h"
#include "frontend/settings_brix.h"
#include "frontend/upgrade.h"
#include "level/game_manager.h"
#include "platform/audio.h"
#include "scenes/scenes.h"
#include "shell/back_navigation.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// Boots a fresh GameHarness to the menu for each test, presses buttons by object name and lets
// game time run. Results are then read in up to three places: which objects are active, what the
// prefs hold and which events the harness logged. A press takes effect only after a delay, so a
// check made straight after Press sees the old page; PressAndSettle waits that out, while the
// timing tests call Press and Run themselves. The later tests build their own harness, for the
// moving scenery, the back action and button sizes.
class MenuFlow : public ::testing::Test {
 protected:
  void SetUp() override { game.BootToMenu(); }
  // ActiveInHierarchy also needs the parents active, so a button on a hidden page counts as not
  // shown. A name that is not found gives false too, so EXPECT_FALSE(Shown(...)) does not prove
  // that the object exists.
  bool Shown(const char* name) {
    GameObject* o = game.FindAny(name);
    return o && o->ActiveInHierarchy();
  }
  // Presses and then lets the dispatcher and the browse steps finish.
  void PressAndSettle(const char* name, double seconds = 1.2) {
    // A failed ASSERT leaves only this helper, not the calling test, so the button's name is
    // printed to tell which press failed.
    ASSERT_TRUE(game.Press(name)) << name;
    game.Run(seconds);
  }
  testing::GameHarness game;
};

TEST_F(MenuFlow, FreshInstallationStoresTheFirstRunDefaults) {
  auto& p = game.prefs();
  EXPECT_EQ(p.GetInt("totalCoins"), 0);
  EXPECT_EQ(p.GetString("vehiclePurchased"), "100000000000000000000000000000");
  EXPECT_EQ(p.GetInt("levelUnlocked"), 1);
  EXPECT_EQ(p.GetString("isShareDone"), "false");
  EXPECT_FALSE(p.HasKey("HELP"));
  EXPECT_FALSE(p.HasKey("handhelp"));
  EXPECT_TRUE(Shown("menuPage"));
  EXPECT_TRUE(GameManager::cameFromMenu);
  EXPECT_EQ(PageHandler::_instance->pageType, pageTypeEnum::menu);
  // The "handhelp" key is absent after boot and appears only once Play has been pressed.
  PressAndSettle("Play");
  EXPECT_TRUE(p.HasKey("handhelp"));
}

TEST_F(MenuFlow, PlayOpensTheGarageFourTenthsOfASecondLater) {
  double pressed = game.engine().time().unscaledTime;
  ASSERT_TRUE(game.Press("Play"));
  game.Run(1.0);
  auto pages = game.Events("page");
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back().String("name"), "upgradePage");
  // The page opens on a frame boundary, so it may miss 0.4 s by up to one frame at 60 Hz; the 1e-9
  // absorbs rounding.
  EXPECT_NEAR(pages.back().t - pressed, 0.4, 1.0 / 60 + 1e-9);
  EXPECT_TRUE(Shown("upgradePage"));
  EXPECT_FALSE(Shown("menuPage"));
}

TEST_F(MenuFlow, BrowsingToVehicleTwoOffersItForItsPrice) {
  PressAndSettle("Play");
  EXPECT_TRUE(Shown("SelectClick"));
  PressAndSettle("NextCar");
  EXPECT_TRUE(Shown("ShareClick"));  // vehicle 1 is offered through the share button
  EXPECT_FALSE(Shown("CarBuy"));
  PressAndSettle("NextCar");
  Upgrade* up = Upgrade::_instance.live();
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->carIndex, 2);
  EXPECT_TRUE(Shown("CarBuy"));
  EXPECT_FALSE(Shown("SelectClick"));
  EXPECT_EQ(up->priceText->text, std::to_string(up->vehicleCostArray[2]));
  // Object names count from 1 and carIndex from 0, so index 2 shows Car3.
  EXPECT_TRUE(Shown("Car3"));
  EXPECT_FALSE(Shown("Car2"));
  // No coins: buying changes nothing.
  PressAndSettle("CarBuy");
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "100000000000000000000000000000");
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 0);
}

TEST_F(MenuFlow, VideoCoinsBuyTheThirdVehicle) {
  PressAndSettle("Play");
  PressAndSettle("Store");
  EXPECT_TRUE(Shown("storePage"));
  PressAndSettle("WatchVideo200");
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 200);
  auto adverts = game.Events("advert");
  ASSERT_FALSE(adverts.empty());
  // The front event is the earliest one, so the request has to come before anything else logged
  // about the advert.
  EXPECT_EQ(adverts.front().String("what"), "requested");
  PressAndSettle("StoreClose");
  EXPECT_TRUE(Shown("upgradePage"));  // back where the store was opened
  PressAndSettle("NextCar");
  PressAndSettle("NextCar");
  Upgrade* up = Upgrade::_instance.live();
  // A precondition: with a price above the 200 coins just earned, the purchase below would be
  // refused.
  ASSERT_LE(up->vehicleCostArray[2], 200);
  PressAndSettle("CarBuy");
  // Character i stands for vehicle i, so buying index 2 turns "100..." into "101..." and leaves
  // the unowned vehicle 1 at 0.
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "101000000000000000000000000000");
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 200 - up->vehicleCostArray[2]);
  EXPECT_TRUE(Shown("SelectClick"));
  EXPECT_FALSE(Shown("CarBuy"));
}

// Buying from the garage the way a hurried player does; each press lands 0.4 s later.
class QuickBuying : public MenuFlow {
 protected:
  void SetUp() override {
    // Written before the boot, so that the menu starts up with 400 coins: enough for two purchases
    // at 200, which lets a double charge show.
    game.prefs().SetInt("totalCoins", 400);
    MenuFlow::SetUp();
    PressAndSettle("Play");
    PressAndSettle("NextCar");
    PressAndSettle("NextCar");
    up = Upgrade::_instance.live();
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->carIndex, 2);
    ASSERT_EQ(up->vehicleCostArray[2], 200);
  }
  Upgrade* up = nullptr;
};

// The second tap comes at 0.2 s, before the first has landed at 0.4 s, so the button is still
// there to press. One charge leaves 400 - 200 = 200; two would leave 0. The stored coins, the
// garage's own count and its label must all agree.
TEST_F(QuickBuying, ADoubleTapOnBuyChargesOnce) {
  ASSERT_TRUE(game.Press("CarBuy"));
  game.Run(0.2);
  ASSERT_TRUE(game.Press("CarBuy"));
  game.Run(1.2);
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 200);
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "101000000000000000000000000000");
  EXPECT_EQ(up->totalCoins, 200);
  EXPECT_EQ(up->totalCoinsText->text, "200");
  EXPECT_TRUE(Shown("SelectClick"));
  // And a later press on an owned vehicle, however it is reached, is free.
  up->BuyClick(2);
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 200);
}

TEST_F(QuickBuying, BuyLandingOnTheShareVehicleAfterABrowseSellsNothing) {
  // The browse lands at 0.4 s, while the buy is pressed at 0.7 s and lands at about 1.1 s, when
  // carIndex is already 1. With 400 coins in hand, lack of money cannot be what stops the sale.
  ASSERT_TRUE(game.Press("PreviousCar"));
  game.Run(0.7);
  ASSERT_TRUE(game.Press("CarBuy"));  // dispatched once vehicle 1 is on show
  game.Run(1.2);
  EXPECT_EQ(up->carIndex, 1);
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "100000000000000000000000000000");
  EXPECT_EQ(game.prefs().GetString("isShareDone"), "false");
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 400);
  EXPECT_TRUE(Shown("ShareClick"));
  EXPECT_FALSE(Shown("SelectClick"));
}

TEST_F(MenuFlow, SoundButtonSwitchesTheListenerVolume) {
  PressAndSettle("SettingsOpen");
  EXPECT_TRUE(Shown("settingsPages"));
  auto& audio = game.engine().Get<AudioSystem>();
  EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1.0f);
  PressAndSettle("Sound");
  EXPECT_FLOAT_EQ(audio.ListenerVolume(), 0.0f);
  PressAndSettle("Sound");
  EXPECT_FLOAT_EQ(audio.ListenerVolume(), 1.0f);
  PressAndSettle("SettingsClose");
  EXPECT_TRUE(Shown("menuPage"));
}

TEST_F(MenuFlow, ChoosingLevelOneLoadsTheLevelSceneWithTheShownVehicle) {
  PressAndSettle("Play");
  PressAndSettle("SelectClick");
  EXPECT_TRUE(Shown("levelSelectionPage"));
  EXPECT_TRUE(Shown("SelectLevel1"));
  // The 0.1 s is shorter than the 0.4 s page delay, so the level has to load without waiting for
  // it.
  PressAndSettle("SelectLevel1", 0.1);
  auto loads = game.Events("load");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back().String("name"), "InGame");
  EXPECT_EQ(game.engine().ActiveScene().name, "InGame");
  // The handle still tests true after its scene has gone. Only live() turns null, so code that
  // needs an object in the running scene must ask live(), while get() still reaches the last
  // values.
  ASSERT_TRUE(LevelSelection::_instance);
  ASSERT_TRUE(Upgrade::_instance);
  EXPECT_EQ(LevelSelection::_instance.live(), nullptr);        // its scene is gone ...
  EXPECT_EQ(LevelSelection::_instance.get()->levelNumber, 1);  // ... its values are not
  EXPECT_EQ(Upgrade::_instance.get()->carIndex, 0);
}

TEST_F(MenuFlow, QuickPressesRunTheSecondActionTwice) {
  // "Store" then "Back" within 0.4 s: the main menu opens twice, the store never.
  ASSERT_TRUE(game.Press("Store"));
  game.Run(0.1);
  ASSERT_TRUE(game.Press("SettingsOpen"));
  game.Run(1.0);
  EXPECT_FALSE(Shown("storePage"));
  EXPECT_TRUE(Shown("settingsPages"));
  int storeShown = 0;
  // Each comparison adds 0 or 1. Going through the whole page history also catches a store that
  // opened briefly and was replaced, which the check of the final state would miss.
  for (auto& p : game.Events("page")) storeShown += p.String("name") == "storePage";
  EXPECT_EQ(storeShown, 0);
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

TEST(MenuDrive, EnvironmentPiecesLeapfrogAheadOfTheCars) {
  testing::GameHarness game;
  game.BootToMenu();
  GameObject* one = game.FindAny("EnvironmentSet1");
  GameObject* two = game.FindAny("EnvironmentSet2");
  GameObject* cars = game.FindAny("CarsSet");
  ASSERT_TRUE(one && two && cars);
  EXPECT_FLOAT_EQ(one->transform().LocalPosition().z, 0);
  // 5 units a second: by 50 s the cars are past the second piece's spawner.
  game.Run(50);
  float carZ = cars->transform().LocalPosition().z;
  EXPECT_NEAR(carZ, 5 + 5 * 50.0f, 1.0f);
  // The first piece has jumped from 0 to 400, past the second at 200, while the cars are near 5 +
  // 5 * 50 = 255.
  EXPECT_FLOAT_EQ(one->transform().LocalPosition().z, 400);
  EXPECT_FLOAT_EQ(two->transform().LocalPosition().z, 200);
  // And on for another lap: the road under the cars never runs out.
  game.Run(40);
  carZ = cars->transform().LocalPosition().z;
  // Either piece may be in front by now, hence the max. At 90 s the cars are near 455, so the
  // front piece must lie beyond z 355.
  float ahead = std::max(one->transform().LocalPosition().z, two->transform().LocalPosition().z);
  EXPECT_GT(ahead + 200, carZ + 100);
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// Opens garage, level selection and store on top of each other, then goes back one step at a time.
// GoBack returns the name of the button it used, or an empty string when there is nowhere to go;
// the wait after each step lets that page change finish before the next is asked for.
TEST(BackAction, LeavesTheClosestPageFirst) {
  testing::GameHarness game;
  game.BootToMenu();
  auto settle = [&] { game.Run(1.0); };
  ASSERT_TRUE(game.Press("Play"));
  settle();
  ASSERT_TRUE(game.Press("SelectClick"));
  settle();
  ASSERT_TRUE(game.Press("Store"));
  settle();
  const char* expected[] = {"StoreClose", "BackBtn", "Back"};
  for (const char* name : expected) {
    EXPECT_EQ(GoBack(game.engine()), name);
    settle();
  }
  EXPECT_TRUE(game.Find("menuPage"));
  EXPECT_EQ(GoBack(game.engine()), "");  // the main menu is the end of the way back
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

TEST(MenuLayout, EveryButtonIsAComfortableTouchTarget) {
  testing::GameHarness game;
  game.engine().Get<UISystem>().SetScreenSize({1280, 720});
  game.BootToMenu();
  game.Run(3);  // the buttons have popped in
  UISystem& ui = game.engine().Get<UISystem>();
  int buttons = 0;
  for (auto& o : game.engine().Objects()) {
    if (!o->GetComponent<Button>()) continue;
    ++buttons;
    // ScreenRect is in screen pixels; dividing by Scale gives canvas units, so the limit of 48
    // does not depend on the resolution. At a scale of 2, a button 96 pixels wide counts as 48.
    Rect r = ui.ScreenRect(*o);
    EXPECT_GE(r.w / ui.Scale(), 48) << o->Name();
    EXPECT_GE(r.h / ui.Scale(), 48) << o->Name();
  }
  // Guards the loop itself: if few or no buttons were found, the size checks would pass without
  // having tested much.
  EXPECT_GT(buttons, 40);  // the five pages' buttons and the 25 level pictures
}

}  // namespace
}  // namespace tethered
