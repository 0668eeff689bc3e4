// The garage's buy, share and select rules, its camera glides and the turntable dip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "frontend/store.h"
#include "frontend/upgrade.h"
#include "platform/tween.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// Drives the garage page inside a booted game and checks what it shows against what it stores.
// Preferences go in first, then the menu boots and the page opens, because the page takes its
// starting state from the store. Tests then click through the page object, let game time pass for
// the animations, and compare buttons, texts and positions with the saved strings and numbers.
// Ownership is a string with one character per vehicle, '1' for owned, indexed by carIndex from 0.
// The tests of the stored choice boot harnesses of their own, since they need several stores or
// two runs over one store.
class Garage : public ::testing::Test {
 protected:
  void Open(const std::string& owned = "100000000000000000000000000000", int coins = 0) {
    game.prefs().SetString("vehiclePurchased", owned);
    game.prefs().SetInt("totalCoins", coins);
    game.BootToMenu();
    PageHandler::_instance->Open_Upgrade();
    game.Frames(1);
    up = Upgrade::_instance.live();
    ASSERT_NE(up, nullptr);
  }
  void BrowseTo(int index) {
    // Goes forward only, and does nothing if the index is already reached. The 0.9 s after each
    // click outlasts the turntable's dip and return, which are over within 0.85 s.
    while (up->carIndex < index) {
      up->NextClick();
      game.Run(0.9);
    }
  }
  // An empty reference counts as hidden, and so does an active object under an inactive parent.
  bool Shown(const Ref<GameObject>& o) { return o && o->ActiveInHierarchy(); }
  testing::GameHarness game;
  Upgrade* up = nullptr;
};

// Coins over the price (negative: short of it) and whether the vehicle is bought.
class GarageBuy : public Garage, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(GarageBuy, NeedsTheWholePriceAndChangesOneCharacter) {
  auto [overPrice, bought] = GetParam();
  const int price = 2500;  // vehicle 8 in the shipped catalogue
  Open("100000000000000000000000000000", price + overPrice);
  BrowseTo(8);
  // Every expected balance below rests on this price, so a changed catalogue stops the test here.
  ASSERT_EQ(up->vehicleCost, price);
  up->BuyClick(up->carIndex);
  std::string owned = game.prefs().GetString("vehiclePurchased");
  EXPECT_EQ(owned[8] == '1', bought);
  // With character 8 cut out, the other 29 must be as they were: the leading '1' and 28 zeros.
  EXPECT_EQ(owned.substr(0, 8) + owned.substr(9), std::string("1") + std::string(28, '0'));
  // A purchase takes exactly the price: 2550 coins leave 50, and 2500 leave 0. With 2499 nothing
  // is bought and all 2499 remain.
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), bought ? overPrice : price + overPrice);
  EXPECT_EQ(Shown(up->selectBtn), bought);
  EXPECT_EQ(up->totalCoinsText->text, std::to_string(game.prefs().GetInt("totalCoins")));
}
// The exact price and one coin less pin both sides of the comparison; 50 over shows that the
// change is kept.
INSTANTIATE_TEST_SUITE_P(Balances, GarageBuy,
                         ::testing::Values(std::pair{0, true}, std::pair{-1, false},
                                           std::pair{50, true}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // minus sign becomes a word: -1 gives "Short1" and 50 gives "Over50".
                           const int over = info.param.first;
                           return (over < 0 ? "Short" : "Over") + std::to_string(std::abs(over));
                         });

TEST_F(Garage, ShareUnlocksVehicleOneWithoutTouchingOwnership) {
  Open();
  BrowseTo(1);
  EXPECT_TRUE(Shown(up->ShareBtn));
  EXPECT_FALSE(Shown(up->buyBtn));
  EXPECT_FALSE(Shown(up->selectBtn));
  up->ShareClick();
  EXPECT_EQ(game.prefs().GetString("isShareDone"), "true");
  // Character 1 stays '0' after sharing. The select button depends on isShareDone for this
  // vehicle, so the ownership string alone does not tell whether it can be driven.
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "100000000000000000000000000000");
  EXPECT_FALSE(Shown(up->ShareBtn));
  EXPECT_TRUE(Shown(up->selectBtn));
}

TEST_F(Garage, ShortStoredOwnershipDoesNotCrashAndIsPaddedOnPurchase) {
  // The coins cover the price, so only the two-character string is put to the test. Buying index 5
  // fills indices 2 to 4 with '0', sets the '1', and pads the rest up to 30 characters.
  Open("11", 100000);
  BrowseTo(5);
  EXPECT_TRUE(Shown(up->buyBtn));  // past the end counts as not owned
  up->BuyClick(up->carIndex);
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased"), "110001000000000000000000000000");
}

TEST_F(Garage, LastVehicleHidesNextAndASecondStepDoesNothing) {
  Open();
  BrowseTo(28);
  // Two clicks with no time between them: the first may reach 29, and the second must not push the
  // index past the end of myCars.
  up->NextClick();
  up->NextClick();
  game.Run(1.5);
  EXPECT_EQ(up->carIndex, 29);
  EXPECT_FALSE(Shown(up->nextBtn));
  EXPECT_TRUE(Shown(up->myCars[29]));
}

TEST_F(Garage, CameraGlidesBetweenNearAndFarViewpoints) {
  Open();
  // Read before any browsing, as the position the camera has to come back to.
  Vec3 nearPos = up->camInitPos;
  BrowseTo(5);  // number 6: far
  game.Run(1.0);
  Vec3 p = up->mainCam->transform().Position();
  EXPECT_NEAR(p.x, -5, 1e-3);
  EXPECT_NEAR(p.y, 16, 1e-3);
  EXPECT_NEAR(p.z, 29, 1e-3);
  Vec3 a = up->mainCam->transform().EulerAngles();
  EXPECT_NEAR(a.x, 10, 1e-2);
  EXPECT_NEAR(a.y, 180, 1e-2);  // -180 and 180 are the same heading
  EXPECT_EQ(up->currentCarDisplayTxt->text, "6/30");
  BrowseTo(7);  // number 8: near again
  game.Run(1.0);
  p = up->mainCam->transform().Position();
  EXPECT_NEAR(p.x, nearPos.x, 1e-3);
  EXPECT_NEAR(p.z, nearPos.z, 1e-3);
}

TEST_F(Garage, TurntableDipsAndComesBackTo463) {
  Open();
  up->NextClick();
  game.Run(0.4);
  // The dip is sampled near its lowest point, so the tolerance is wide; the resting height below
  // is held to 0.001.
  EXPECT_NEAR(up->baseObject->transform().LocalPosition().y, -500, 0.5);
  game.Run(0.45);
  EXPECT_NEAR(up->baseObject->transform().LocalPosition().y, -463, 1e-3);
  // No tween may be left on the turntable once it is back, or it could still move the height.
  EXPECT_EQ(tween::Count(*up->baseObject), 0);
}

TEST_F(Garage, AddCoinsRefreshesHiddenPagesThatHaveBeenShown) {
  Open();
  // Opening the store once creates the instance whose text is checked below. Settings is opened
  // afterwards so that neither coin display is on the current page when the coins arrive.
  PageHandler::_instance->Open_Store();
  game.Frames(1);
  PageHandler::_instance->Open_Settings();
  game.Frames(1);
  Store::AddCoins(350);
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 350);
  EXPECT_EQ(up->totalCoins, 350);  // the garage's own copy for its price check
  EXPECT_EQ(up->totalCoinsText->text, "350");
  EXPECT_EQ(Store::_instance->coinsText->text, "350");
}

TEST_F(Garage, HandHintShowsOncePerInstallation) {
  Open();
  GameObject* hint = game.FindAny("HandHelp");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->ActiveSelf());
  // The flag is already stored while the hint is still on screen, so leaving the garage early also
  // uses up the one showing.
  EXPECT_EQ(game.prefs().GetInt("handhelp"), 1);
  game.Run(5.1);
  EXPECT_FALSE(hint->ActiveSelf());
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
  // The comparisons are strict, so rectangles that only share an edge do not overlap: x 0 with
  // width 10 and x 10 fail at 10 < 10.
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Long names and five-digit prices stay clear of the coins beside them, on wide and square screens.
TEST_F(Garage, NamesAndPricesHaveRoomClearOfTheCoins) {
  Open();
  BrowseTo(9);
  Text* name = up->vehicleNameTxt.get();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text, "Jasey Rerguson");
  // The parent is measured, so the name must clear the whole badge and not just its digits.
  GameObject* badge = up->totalCoinsText->gameObject().Parent();
  Text* price = up->priceText.get();
  GameObject* coin = price->gameObject().Parent()->FindChild("PriceCoin");
  ASSERT_NE(badge, nullptr);
  ASSERT_NE(coin, nullptr);
  UISystem& ui = game.engine().Get<UISystem>();
  // Two sizes are 16:9 and two are 4:3. A frame runs after each change so that the rectangles are
  // read from the new layout.
  for (Vec2 screen : {Vec2{1920, 1080}, Vec2{1280, 720}, Vec2{800, 600}, Vec2{1024, 768}}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    ui.SetScreenSize(screen);
    game.Frames(1);
    EXPECT_FALSE(Overlap(ui.ScreenRect(name->gameObject()), ui.ScreenRect(*badge)));
    EXPECT_FALSE(Overlap(ui.ScreenRect(price->gameObject()), ui.ScreenRect(*coin)));
  }
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// The vehicle last driven opens the garage again, in this run and the next; a stored choice
// that cannot be driven (or is no vehicle) is a warning and vehicle 0.
TEST_F(Garage, OpensOnTheStoredChoiceOrOnVehicleZero) {
  struct Case {
    const char* what;
    std::string owned;
    bool shared;
    int stored;  // written straight into the store
    int shown;
    bool warned;
  };
  const std::string ownsThree = "100100000000000000000000000000";
  const Case cases[] = {
      {"owned", ownsThree, false, 3, 3, false},
      {"not owned", "100000000000000000000000000000", false, 3, 0, true},
      {"the share vehicle, shared", "100000000000000000000000000000", true, 1, 1, false},
      {"the share vehicle, not shared", "100000000000000000000000000000", false, 1, 0, true},
      {"past the last", ownsThree, false, 40, 0, true},
      {"negative", ownsThree, false, -2, 0, true},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps one case's preferences and log lines out of the next.
    testing::GameHarness fresh;
    fresh.prefs().SetString("isShareDone", c.shared ? "true" : "false");
    fresh.prefs().SetInt("carIndex", c.stored);
    fresh.prefs().SetString("vehiclePurchased", c.owned);
    fresh.BootToMenu();
    PageHandler::_instance->Open_Upgrade();
    fresh.Frames(1);
    Upgrade* garage = Upgrade::_instance.live();
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->carIndex, c.shown) << c.what;
    EXPECT_TRUE(garage->myCars[c.shown]->ActiveSelf()) << c.what;
    // Vehicle 0 is checked by itself because it must be hidden whenever another one opens the
    // garage.
    EXPECT_EQ(garage->myCars[0]->ActiveSelf(), c.shown == 0) << c.what;
    // Whichever vehicle opens the garage can be driven, the fallback included, so select shows in
    // every case.
    EXPECT_EQ(Shown(garage->selectBtn), true) << c.what;
    EXPECT_EQ(Shown(garage->previousBtn), c.shown > 0) << c.what;
    EXPECT_EQ(garage->vehicleNameTxt->text, garage->vehicleName[c.shown]) << c.what;
    EXPECT_EQ(fresh.engine().Get<Log>().Contains("carIndex"), c.warned) << c.what;
  }
}

TEST(GarageChoice, TheVehicleDrivenIsRememberedAcrossRuns) {
  // The process id keeps test processes running at the same time out of each other's store.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tethered-garage-choice-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    // This harness lives only inside the block, so the first run is over before the second opens
    // the same directory.
    testing::GameHarness game(dir);
    game.BootToMenu();
    game.engine().Get<Prefs>().SetString("vehiclePurchased", "101000000000000000000000000000");
    ASSERT_TRUE(game.Press("Play"));
    game.Run(0.5);
    Upgrade* garage = Upgrade::_instance.live();
    // The page keeps its own copy of the ownership string. It is refreshed here because the
    // preference was written after the menu booted.
    garage->vehiclePurchasedStr = game.engine().Get<Prefs>().GetString("vehiclePurchased");
    for (int i = 0; i < 2; ++i) {
      garage->NextClick();
      game.Run(0.9);
    }
    ASSERT_EQ(garage->carIndex, 2);
    ASSERT_TRUE(game.Press("CarSelect"));
    game.Run(0.5);
    ASSERT_TRUE(game.Press("LevelStart"));
    game.Run(0.5);
    ASSERT_EQ(game.engine().ActiveScene().name, "InGame");
    EXPECT_EQ(game.engine().Get<Prefs>().GetInt("carIndex"), 2);
  }
  // Only the directory links the two runs, so index 2 can have come only from what the first one
  // saved.
  testing::GameHarness again(dir);
  again.BootToMenu();
  ASSERT_TRUE(again.Press("Play"));
  again.Run(0.5);
  EXPECT_EQ(Upgrade::_instance.live()->carIndex, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tethered
