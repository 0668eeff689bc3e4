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

namespace tethered {
namespace {

// What the store holds for stars, as level selection shows it on each picture and the main menu
// adds it up: a store from before stars shows none, hand-edited values are read safely and left
// as they were.
TEST(LevelStars, PicturesAndTheMenuShowTheStoredBest) {
  struct Case {
    const char* what;
    PrefEntries stored;         // besides "levelUnlocked" = 4
    std::vector<int> pictures;  // gold stars shown on levels 1 to 4
    const char* total;
  };
  const Case cases[] = {
      {"a store from before stars", {}, {0, 0, 0, 0}, "0 / 75"},
      {"stars won",
       {{"levelStars1", 3}, {"levelStars2", 1}, {"levelStars3", 2}},
       {3, 1, 2, 0},
       "6 / 75"},
      {"hand edits",
       {{"levelStars1", std::string("three")}, {"levelStars2", -1}, {"levelStars3", 7}},
       {0, 0, 3, 0},
       "3 / 75"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::GameHarness game;
    PrefEntries stored = c.stored;
    stored.emplace_back("levelUnlocked", 4);
    ASSERT_TRUE(game.prefs().SetAll(stored));
    game.BootToMenu();
    GameObject* total = game.Find("starTotalTxt");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetComponent<Text>()->text, c.total);
    PageHandler::_instance->Open_LevelSelection();
    game.Frames(1);
    LevelSelection* sel = LevelSelection::_instance.live();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->starMarks.size(), 25u);
    for (int level = 1; level <= 25; ++level) {
      const auto& marks = sel->starMarks[static_cast<size_t>(level - 1)];
      ASSERT_EQ(marks.size(), 3u);
      // Unlocked levels show their row, locked ones none.
      EXPECT_EQ(sel->starRows[static_cast<size_t>(level - 1)]->ActiveSelf(), level <= 4) << level;
      if (level > 4) continue;
      int gold = 0;
      for (const Ref<Image>& m : marks) gold += m->color == sel->starColor;
      EXPECT_EQ(gold, c.pictures[static_cast<size_t>(level - 1)]) << "level " << level;
    }
    // Reading changed nothing in the store.
    for (const auto& [key, value] : c.stored) {
      bool kept = false;
      for (const auto& [k, v] : game.prefs().Entries()) kept |= k == key && v == value;
      EXPECT_TRUE(kept) << key;
    }
  }
}

}  // namespace
}  // namespace tethered
