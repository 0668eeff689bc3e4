// The back key (a phone's back button, Escape on a desktop) during a level: each page takes its
// own way out or nothing, the pause page never comes up under a page, and a level left in any
// way never leaves the menu frozen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/back_navigation.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// Nobody drives level 1 and its clock runs out: the fail page. A press of pause there, then
// Retry: the garage's LEVELS must still open the level selection.
TEST(NeverStuck, RetryAfterPauseOverTheFailPageLeavesAWorkingMenu) {
  LevelRun run;
  run.EnterFromMenu(1);
  run.DismissInstruction();
  run.clock().timeToReach = 1;
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 5));
  run.game.Press("PauseClick");
  run.game.Frames(1);
  EXPECT_FALSE(run.Shown(run.gm().pausePage));
  EXPECT_EQ(run.game.engine().time().timeScale, 1);
  ASSERT_TRUE(run.game.Press("RetryClick"));
  run.game.Run(1);
  ASSERT_EQ(run.game.engine().ActiveScene().name, scenes::kMenuSceneName);
  EXPECT_EQ(run.game.engine().time().timeScale, 1);
  ASSERT_TRUE(run.game.Find("upgradePage"));
  ASSERT_TRUE(run.game.Press("CarSelect"));
  run.game.Run(1);
  EXPECT_TRUE(run.game.Find("levelSelectionPage"));
}

TEST(BackKey, EachLevelPageTakesItsOwnWayOut) {
  struct Case {
    const char* page;
    std::function<void(LevelRun&)> open;
    const char* tapped;  // what the back key presses; empty: nothing
    const char* after;   // an object shown afterwards
    bool paused;         // the clock stands still afterwards
  };
  auto driving = [](LevelRun& r) {
    GameManager::isRetryClick = true;  // straight to driving, no instruction
    r.EnterFromMenu(1);
    r.game.Frames(2);
  };
  const Case cases[] = {
      {"instruction_1",
       [](LevelRun& r) {
         r.EnterFromMenu(1);
         r.RunUntil([&] { return r.Shown(r.gm().instruction_1); }, 3);
       },
       "HideInstruction_1", "help", false},
      {"help",
       [](LevelRun& r) {
         r.EnterFromMenu(1);
         r.DismissInstruction();
       },
       "", "help", false},
      {"instruction_2",
       [&](LevelRun& r) {
         driving(r);
         r.gm().ShowInstruction_2();
       },
       "HideInstruction_2", "HUD", false},
      {"nothing: driving", driving, "PauseClick", "pausePage", true},
      {"pausePage",
       [&](LevelRun& r) {
         driving(r);
         r.game.Press("PauseClick");
       },
       "ResumeClick", "HUD", false},
      {"preLevelFailPage",
       [&](LevelRun& r) {
         driving(r);
         r.gm().ShowPrefailPopUp();
       },
       "ClosePreLevelPopUp", "levelFailPage", false},
      {"levelFailPage",
       [&](LevelRun& r) {
         driving(r);
         r.gm().ShowLevelFailPopUp();
       },
       "FailHomeClick", "upgradePage", false},
      {"levelFailPage over the pause page",
       [&](LevelRun& r) {
         driving(r);
         r.game.Press("PauseClick");
         r.game.Press("PauseRetryClick");
       },
       "FailHomeClick", "upgradePage", false},
      {"levelCompletePage",
       [&](LevelRun& r) {
         driving(r);
         r.gm().LevelComplete();
       },
       "NextBtnClick", "upgradePage", false},
  };
  for (const Case& c : cases) {
    LevelRun run;
    c.open(run);
    run.game.Frames(1);
    EXPECT_EQ(GoBack(run.game.engine()), c.tapped) << c.page;
    run.game.Run(1.5);
    EXPECT_TRUE(run.game.Find(c.after)) << c.page << ": " << c.after << " is not shown";
    EXPECT_EQ(run.game.engine().time().timeScale, c.paused ? 0 : 1) << c.page;
    // The pause page shows only where the back key asked for it.
    if (run.game.engine().ActiveScene().name == scenes::kLevelSceneName) {
      EXPECT_EQ(run.Shown(run.gm().pausePage), c.paused) << c.page;
    }
  }
}

// The pause button itself does nothing while a page is up or the level is decided.
TEST(BackKey, PauseNeverComesUpUnderAPage) {
  struct Case {
    const char* page;
    std::function<void(LevelRun&)> open;
  };
  const Case cases[] = {
      {"instruction_1", [](LevelRun& r) { r.gm().ShowInstruction_1(); }},
      {"help", [](LevelRun& r) { r.gm().ShowFirstHelp(); }},
      {"preLevelFailPage", [](LevelRun& r) { r.gm().ShowPrefailPopUp(); }},
      {"levelFailPage", [](LevelRun& r) { r.gm().ShowLevelFailPopUp(); }},
      {"levelCompletePage", [](LevelRun& r) { r.gm().LevelComplete(); }},
  };
  for (const Case& c : cases) {
    LevelRun run;
    GameManager::isRetryClick = true;
    run.EnterFromMenu(1);
    run.game.Frames(2);
    c.open(run);
    run.game.Frames(1);
    run.gm().PauseClick();
    run.game.Frames(1);
    EXPECT_FALSE(run.Shown(run.gm().pausePage)) << c.page;
    EXPECT_EQ(run.game.engine().time().timeScale, 1) << c.page;
  }
}

}  // namespace
}  // namespace tethered
