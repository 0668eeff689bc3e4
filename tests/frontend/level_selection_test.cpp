// Level selection: browsing, locks, and what a choice does.
#include <gtest/gtest.h>

#include <climits>

#include "frontend/level_selection.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

class Levels : public ::testing::Test {
 protected:
  void Open(int unlocked) {
    game.prefs().SetInt("levelUnlocked", unlocked);
    game.BootToMenu();
    PageHandler::_instance->Open_LevelSelection();
    game.Frames(1);
    sel = LevelSelection::_instance.live();
    ASSERT_NE(sel, nullptr);
  }
  int ShownPictures() {
    int n = 0;
    for (auto& l : sel->levels) n += l->ActiveSelf();
    return n;
  }
  bool Playable(int n) { return sel->levels[n - 1]->GetComponent<Button>()->interactable; }
  testing::GameHarness game;
  LevelSelection* sel = nullptr;
};

TEST_F(Levels, FreshInstallationOpensOnLevelOne) {
  Open(1);
  EXPECT_EQ(sel->lvNumTxt->text, "Level 1");
  EXPECT_EQ(sel->levelNameTxt->text, "Dintree Motor Racing Circuit");
  EXPECT_EQ(sel->outOfLevelsTxt->text, "1 / 25");
  sel->PreviousClick();
  EXPECT_EQ(sel->clickCount, 0);
  sel->NextClick();
  EXPECT_EQ(sel->lvNumTxt->text, "Level 2");
  EXPECT_TRUE(sel->levels[1]->Child(0)->ActiveSelf());  // shown with its lock
  EXPECT_FALSE(Playable(2));
  EXPECT_EQ(ShownPictures(), 1);
}

TEST_F(Levels, LocksFollowTheHighestUnlockedLevel) {
  Open(3);
  EXPECT_EQ(sel->outOfLevelsTxt->text, "3 / 25");
  EXPECT_TRUE(Playable(1));
  EXPECT_TRUE(Playable(3));
  EXPECT_FALSE(Playable(4));
  size_t loads = game.Events("load").size();
  sel->SelectLevel(4);
  game.Frames(1);
  EXPECT_EQ(sel->levelNumber, 4);
  EXPECT_EQ(game.Events("load").size(), loads);
  EXPECT_FALSE(sel->loading->ActiveSelf());
  sel->SelectLevel(3);
  EXPECT_TRUE(sel->loading->ActiveSelf());
  game.Frames(1);
  EXPECT_EQ(game.engine().ActiveScene().name, "InGame");
  EXPECT_EQ(LevelSelection::_instance.get()->levelNumber, 3);
}

// Finishing a level is what unlocks the next, so every level below the highest unlocked one
// shows its tick; the others do not.
TEST_F(Levels, FinishedLevelsShowAsDone) {
  struct Case {
    int unlocked;
    int done;  // levels 1..done carry the mark
  };
  for (Case c : {Case{1, 0}, Case{4, 3}, Case{25, 24}}) {
    testing::GameHarness fresh;
    fresh.prefs().SetInt("levelUnlocked", c.unlocked);
    fresh.BootToMenu();
    PageHandler::_instance->Open_LevelSelection();
    fresh.Frames(1);
    LevelSelection* s = LevelSelection::_instance.live();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->doneMarks.size(), 25u);
    for (int n = 1; n <= 25; ++n) {
      EXPECT_EQ(s->doneMarks[n - 1]->ActiveSelf(), n <= c.done)
          << "level " << n << " of " << c.unlocked;
      EXPECT_EQ(s->doneMarks[n - 1]->Parent(), s->levels[n - 1].get());
    }
    // The mark is on the picture, over it; the lock stays its first child.
    EXPECT_EQ(s->levels[0]->Child(0)->Name(), "Lock");
  }
}

TEST_F(Levels, BrowsingRunsToTheEndsAndSoundsEachStep) {
  Open(25);
  EXPECT_EQ(sel->outOfLevelsTxt->text, "25 / 25");
  sel->NextClick();
  EXPECT_EQ(sel->clickCount, 24);
  size_t before = game.Events("sound").size();
  for (int i = 0; i < 24; ++i) sel->PreviousClick();
  EXPECT_EQ(sel->clickCount, 0);
  EXPECT_EQ(game.Events("sound").size() - before, 24u);
  EXPECT_EQ(ShownPictures(), 1);
  // Reopening returns to the highest unlocked level.
  PageHandler::_instance->Open_Upgrade();
  PageHandler::_instance->Open_LevelSelection();
  EXPECT_EQ(sel->clickCount, 24);
  EXPECT_EQ(ShownPictures(), 1);
}

TEST_F(Levels, HandEditedLevelAboveTheRangeOpensOnTheLastPicture) {
  Open(40);
  EXPECT_EQ(sel->clickCount, 24);
  EXPECT_EQ(ShownPictures(), 1);
  EXPECT_TRUE(Playable(25));
}

// A store edited (or damaged) below level 1 would otherwise lock every level for good: it is
// played as level 1, and what is stored stays until the game next writes it.
TEST_F(Levels, ALevelBelowOneOrTextIsPlayedAsLevelOne) {
  Open(INT_MIN);
  EXPECT_TRUE(Playable(1));
  EXPECT_FALSE(Playable(2));
  for (PrefValue bad : {PrefValue(INT_MIN), PrefValue(0), PrefValue(-7), PrefValue("three")}) {
    ASSERT_TRUE(game.prefs().SetAll({{"levelUnlocked", bad}}));
    PageHandler::_instance->Open_Upgrade();
    PageHandler::_instance->Open_LevelSelection();
    EXPECT_EQ(sel->clickCount, 0);
    EXPECT_EQ(ShownPictures(), 1);
    EXPECT_EQ(sel->outOfLevelsTxt->text, "1 / 25");
  }
  ASSERT_TRUE(game.Press("LevelStart"));
  game.Frames(2);
  EXPECT_EQ(game.engine().ActiveScene().name, "InGame");
  EXPECT_EQ(game.prefs().GetString("levelUnlocked"), "three");  // nothing stored is changed
}

}  // namespace
}  // namespace tethered
