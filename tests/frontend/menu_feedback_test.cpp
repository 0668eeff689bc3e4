// What the menu tells the player: notes, sounds and sharing, driven through the real scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "frontend/level_selection.h"
#include "frontend/menu_feedback.h"
#include "frontend/notice.h"
#include "frontend/store.h"
#include "frontend/upgrade.h"
#include "platform/links.h"
#include "platform/share.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// Plays the menu through its real scene and checks what the player sees and hears: the note on
// screen, sound slots, dimmed buttons, rolling counters and the fader. Sounds are read from the
// harness's event list, which keeps growing, so each check remembers a position and looks only at
// what came after it. Notes are read from the Notice instance, and links and shares from the
// engine's lists of requests. Where a button has to be hit as a finger would hit it, a touch is
// sent to its place on the screen; elsewhere it is pressed by name.
class MenuFeedback : public ::testing::Test {
 protected:
  void SetUp() override { game.BootToMenu(); }
  // Sound slots played since the last call.
  std::vector<int> NewSounds() {
    auto all = game.Events("sound");
    std::vector<int> out;
    // Events without a slot are left out of the result, but the mark still moves past them.
    for (size_t i = seen; i < all.size(); ++i)
      if (const EventValue* v = all[i].Find("slot"))
        out.push_back(static_cast<int>(std::get<int64_t>(*v)));
    seen = all.size();
    return out;
  }
  Notice* notice() { return Notice::_instance.get(); }
  testing::GameHarness game;
  size_t seen = 0;
};

TEST_F(MenuFeedback, RateUsSoundsLikeEveryOtherButton) {
  game.Run(1.5);
  // The result is dropped on purpose: the call only moves the mark past the sounds of the menu's
  // arrival.
  NewSounds();
  ASSERT_TRUE(game.Press("Store"));
  // The Store button's sounds serve as the pattern, so the test holds whatever slot the buttons
  // share.
  const std::vector<int> store = NewSounds();
  ASSERT_FALSE(store.empty());
  game.Run(1);
  ASSERT_TRUE(game.Press("StoreClose"));
  game.Run(1);
  // Drops the sounds of closing the store, which would otherwise be counted with those of the next
  // press.
  NewSounds();
  ASSERT_TRUE(game.Press("RateUS"));
  EXPECT_EQ(NewSounds(), store);
  EXPECT_EQ(LinkRequests(game.engine()).size(), 1u);
}

TEST_F(MenuFeedback, ShareCopiesTheStoreAddressSaysSoAndUnlocks) {
  PageHandler::_instance->Open_Upgrade();
  game.Frames(1);
  Upgrade* up = Upgrade::_instance.live();
  ASSERT_NE(up, nullptr);
  // Vehicle 1 is the one that sharing unlocks, so the share button is reached from there.
  up->NextClick();
  game.Run(0.9);
  ASSERT_EQ(up->carIndex, 1);
  ASSERT_NE(notice(), nullptr);
  EXPECT_FALSE(notice()->Showing());
  NewSounds();
  ASSERT_TRUE(game.Press("ShareClick"));
  EXPECT_EQ(NewSounds().size(), 1u);
  ASSERT_EQ(ShareRequests(game.engine()).size(), 1u);
  const std::string& shared = ShareRequests(game.engine())[0];
  EXPECT_TRUE(IsAcceptableLink(shared)) << shared;
  // rfind with position 0 can match only at the start, so this asks whether the address begins
  // with https.
  EXPECT_EQ(shared.rfind("https://", 0), 0u) << "a web address anyone can open: " << shared;
  EXPECT_TRUE(notice()->Showing());
  EXPECT_EQ(notice()->Current(), "Link copied");
  EXPECT_EQ(game.prefs().GetString("isShareDone"), "true");
  // The note goes away by itself.
  game.Run(notice()->showFor + 0.1);
  EXPECT_FALSE(notice()->Showing());
  EXPECT_FALSE(game.FindAny("NoticePanel")->ActiveInHierarchy());
}

TEST_F(MenuFeedback, ALinkThatCannotOpenIsToldOnScreen) {
  ASSERT_NE(notice(), nullptr);
  // Raises the failure signal directly, so no link has to be opened and the result does not hang
  // on the machine running the test.
  LinkFailed(game.engine()).Emit("https://example.com");
  EXPECT_TRUE(notice()->Showing());
  EXPECT_EQ(notice()->Current(), Notice::kLinkFailed);
  game.Frames(3);
  EXPECT_TRUE(game.FindAny("NoticePanel")->ActiveInHierarchy());
  EXPECT_GT(game.FindAny("NoticeText")->GetComponent<Text>()->CanvasAlpha(), 0);
}

// Garage and level selection, with a chosen balance and progress.
class MenuFeedbackPages : public ::testing::Test {
 protected:
  // The preferences are written before booting so that the menu is built from them. The 1.5 s then
  // let its arrival pass before a test counts sounds or notes.
  void Boot(int coins, int unlocked = 1) {
    game.prefs().SetInt("totalCoins", coins);
    game.prefs().SetInt("levelUnlocked", unlocked);
    game.BootToMenu();
    game.Run(1.5);
  }
  // The caller passes the event count it took before acting. Nothing is remembered between calls,
  // so the same stretch can be read again.
  std::vector<int> SoundsSince(size_t from) {
    std::vector<int> out;
    auto all = game.Events("sound");
    for (size_t i = from; i < all.size(); ++i)
      if (const EventValue* v = all[i].Find("slot"))
        out.push_back(static_cast<int>(std::get<int64_t>(*v)));
    return out;
  }
  void TouchCentreOf(const char* name) {
    GameObject* o = game.Find(name);
    ASSERT_NE(o, nullptr) << name;
    // Aims at the button's laid-out rectangle, so the touch goes to whatever the UI finds at that
    // point. Began and Ended fall in separate frames, as with a real tap.
    const Rect r = game.engine().Get<UISystem>().ScreenRect(*o);
    const Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
    game.engine().Get<UISystem>().InjectTouch(0, c, TouchPhase::Began);
    game.Frames(1);
    game.engine().Get<UISystem>().InjectTouch(0, c, TouchPhase::Ended);
    game.Frames(1);
  }
  bool Interactable(const char* name) {
    GameObject* o = game.Find(name);
    return o && o->GetComponent<Button>()->interactable;
  }
  std::string Note() {
    Notice* n = Notice::_instance.get();
    // An empty string stands for no notice, for one not showing, and for one showing empty text.
    return n && n->Showing() ? n->Current() : "";
  }
  testing::GameHarness game;
};

TEST_F(MenuFeedbackPages, LockedLevelSaysHowToUnlockAndSounds) {
  Boot(0, 2);
  PageHandler::_instance->Open_LevelSelection();
  game.Run(0.5);
  LevelSelection* sel = LevelSelection::_instance.live();
  ASSERT_NE(sel, nullptr);
  ASSERT_EQ(sel->clickCount, 1);  // opens on the last unlocked level
  // Level 2 is index 1 and the last open one, so one step forward shows level 3 with its lock.
  sel->NextClick();
  game.Frames(2);
  ASSERT_NE(game.Find("SelectLevel3"), nullptr);
  size_t before = game.Events("sound").size();
  // Pressing by name returns false for a button that is not interactable, as LevelStart shows
  // below. A touch still reaches the locked picture and brings up its note.
  TouchCentreOf("SelectLevel3");
  EXPECT_EQ(Note(), "Finish level 2 to unlock level 3");
  EXPECT_EQ(SoundsSince(before), std::vector<int>{3});
  EXPECT_EQ(game.engine().ActiveScene().name, "MainMenu");
  // The start button is dimmed and does nothing for the locked level...
  Notice::_instance->Show("");
  // The old note was just cleared and the mark is taken again, so a note or sound from the dimmed
  // button would be noticed.
  before = game.Events("sound").size();
  EXPECT_FALSE(Interactable("LevelStart"));
  EXPECT_LT(game.Find("LevelStart")->GetComponent<Image>()->CanvasAlpha(), 0.5f);
  EXPECT_FALSE(game.Press("LevelStart"));
  game.Frames(1);
  EXPECT_EQ(Note(), "");
  EXPECT_TRUE(SoundsSince(before).empty());
  EXPECT_EQ(game.engine().ActiveScene().name, "MainMenu");
  // ...and starts an open one.
  sel->PreviousClick();
  game.Frames(2);
  EXPECT_TRUE(Interactable("LevelStart"));
  EXPECT_FLOAT_EQ(game.Find("LevelStart")->GetComponent<Image>()->CanvasAlpha(), 1);
  ASSERT_TRUE(game.Press("LevelStart"));
  EXPECT_EQ(sel->levelNumber, 2);
  EXPECT_TRUE(game.FindAny("LevelLoading")->ActiveInHierarchy());
}

TEST_F(MenuFeedbackPages, ArrowsDimAtTheFirstAndLastLevel) {
  Boot(0, 25);
  PageHandler::_instance->Open_LevelSelection();
  game.Run(0.5);
  LevelSelection* sel = LevelSelection::_instance.live();
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->clickCount, 24);
  EXPECT_TRUE(Interactable("LevelPreviousClick"));
  EXPECT_FALSE(Interactable("LevelNextClick"));
  EXPECT_LT(game.Find("LevelNextClick")->GetComponent<Image>()->CanvasAlpha(), 0.5f);
  // From index 24, 24 steps back end exactly on index 0, where the two arrows swap roles.
  for (int i = 0; i < 24; ++i) sel->PreviousClick();
  game.Frames(1);
  EXPECT_FALSE(Interactable("LevelPreviousClick"));
  EXPECT_TRUE(Interactable("LevelNextClick"));
  EXPECT_FLOAT_EQ(game.Find("LevelNextClick")->GetComponent<Image>()->CanvasAlpha(), 1);
}

TEST_F(MenuFeedbackPages, BuyWithoutEnoughCoinsSaysSoAndPointsAtTheShop) {
  Boot(100);
  PageHandler::_instance->Open_Upgrade();
  game.Frames(1);
  Upgrade* up = Upgrade::_instance.live();
  // Two steps lead to vehicle 2, because vehicle 1 is unlocked by sharing and not by coins.
  for (int i = 0; i < 2; ++i) {
    up->NextClick();
    game.Run(0.9);
  }
  ASSERT_EQ(up->carIndex, 2);
  // The refusal depends on a price above the 100 coins given, so that is made sure of first.
  ASSERT_GT(up->vehicleCost, 100);
  ASSERT_TRUE(game.Press("CarBuy"));
  EXPECT_EQ(Note(), GarageFeedback::kShortOfCoins);
  // The scale is read a few frames in, while the pop is still under way.
  game.Frames(5);
  GameObject* shop = GarageFeedback::_instance->shopButton.get();
  ASSERT_NE(shop, nullptr);
  EXPECT_GT(shop->transform().LocalScale().x, 1.01f);  // the shop button pops
  game.Run(1);
  // A second later the refused purchase has still taken no coins and changed no ownership.
  EXPECT_EQ(game.prefs().GetInt("totalCoins"), 100);
  EXPECT_EQ(game.prefs().GetString("vehiclePurchased")[2], '0');
}

TEST_F(MenuFeedbackPages, APurchaseIsCelebratedAndCoinsRollUp) {
  Boot(100000);
  PageHandler::_instance->Open_Upgrade();
  game.Frames(1);
  Upgrade* up = Upgrade::_instance.live();
  for (int i = 0; i < 2; ++i) {
    up->NextClick();
    game.Run(0.9);
  }
  const size_t before = game.Events("sound").size();
  ASSERT_TRUE(game.Press("CarBuy"));
  game.Run(0.6);
  ASSERT_EQ(game.prefs().GetString("vehiclePurchased")[2], '1');
  EXPECT_EQ(Note(), up->vehicleName.at(2) + " is yours!");
  const auto sounds = SoundsSince(before);
  // Slot 6 only has to be among the sounds, since the button press may add its own.
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), 6), sounds.end());
  // A gain rolls the counter up rather than jumping.
  const int balance = game.prefs().GetInt("totalCoins");
  Store::AddCoins(200);
  // Six frames in, the text must lie strictly between the old and new balance. A jump would
  // already show the full 200 more, and a stuck counter would show none of it.
  game.Frames(6);
  const int mid = std::stoi(up->totalCoinsText->text);
  EXPECT_GT(mid, balance);
  EXPECT_LT(mid, balance + 200);
  game.Run(1);
  EXPECT_EQ(up->totalCoinsText->text, std::to_string(balance + 200));
}

// How dark the menu's fader makes the screen now.
float FaderCover(testing::GameHarness& game) {
  GameObject* f = game.FindAny("ScreenFader");
  // A missing or inactive fader covers nothing.
  if (!f || !f->ActiveInHierarchy()) return 0;
  const Image* img = f->GetComponent<Image>();
  // The image's own alpha and its canvas alpha multiply: 0.5 under a canvas alpha of 0.5 darkens
  // by 0.25.
  return img->color.a * img->CanvasAlpha();
}

TEST(MenuFader, OnlyTheFirstArrivalComesOutOfTheLoadingColour) {
  testing::GameHarness game;
  game.BootToMenu();
  // Must be read before any more time runs, because the fade starts from full cover.
  EXPECT_FLOAT_EQ(FaderCover(game), 1);  // straight on from the loading screen
  const Color first = game.FindAny("ScreenFader")->GetComponent<Image>()->color;
  EXPECT_EQ(first.r, FaderLook::kFirst.r);
  EXPECT_EQ(first.b, FaderLook::kFirst.b);
  game.Run(2);
  EXPECT_FLOAT_EQ(FaderCover(game), 0);
  // Garage and back: the return only dims, all the way through its fade.
  ASSERT_TRUE(game.Press("Play"));
  game.Run(1.2);
  ASSERT_TRUE(game.Press("Back"));
  float darkest = 0;
  // Each frame is sampled and the darkest kept, since a single reading could miss a short flash of
  // full cover.
  for (int i = 0; i < 150; ++i) {
    game.Frames(1);
    darkest = std::max(darkest, FaderCover(game));
  }
  EXPECT_GT(darkest, 0.2f);  // the fade still happens
  // The small margin covers float rounding in the product of the two alphas.
  EXPECT_LE(darkest, FaderLook::kReturn.a + 1e-4f);
  // A return from a level builds the menu again: still no black.
  game.engine().LoadScene("MainMenu");
  game.Frames(2);
  EXPECT_LE(FaderCover(game), FaderLook::kReturn.a + 1e-4f);
}

}  // namespace
}  // namespace tethered
