// Start-up: the session counter, the loading image and the menu scene one second later.
#include <gtest/gtest.h>

#include "scenes/scenes.h"
#include "shell/ad_manager.h"
#include "shell/keep_across_scenes.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

// Boots the game in the harness and follows AdManager from the first frame to the menu, by stored
// counters, scene events and surviving objects. Time is counted in frames of a sixtieth of a
// second, so 59 frames fall just short of the one-second wait and the 60th completes it. Stored
// values that a test starts from must be set before Boot, which already counts the session.
TEST(Startup, CountsTheStartAndOpensTheMenuOneSecondLater) {
  testing::GameHarness game;
  game.Boot();
  EXPECT_EQ(game.prefs().GetInt("sessioncount"), 1);
  EXPECT_TRUE(game.prefs().HasKey("Rateclick"));
  EXPECT_EQ(game.prefs().GetInt("Rateclick"), 0);
  ASSERT_NE(game.Find("LoadingImage"), nullptr);  // shown at once
  game.Frames(59);
  EXPECT_EQ(game.engine().ActiveScene().buildIndex, scenes::kStartupScene);
  game.Frames(1);
  EXPECT_EQ(game.engine().ActiveScene().name, "MainMenu");
  auto scenes = game.Events("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_NEAR(scenes[1].t, 1.0, 1e-9);
  // The manager survives; the loading image went with its scene.
  EXPECT_NE(AdManager::Instance(), nullptr);
  EXPECT_EQ(game.FindAny("LoadingImage"), nullptr);
}

TEST(Startup, TenthStartCountsTen) {
  testing::GameHarness game;
  game.prefs().SetInt("sessioncount", 9);
  game.prefs().SetInt("Rateclick", 1);
  game.Boot();
  EXPECT_EQ(game.prefs().GetInt("sessioncount"), 10);
  EXPECT_EQ(game.prefs().GetInt("Rateclick"), 1);
}

TEST(Startup, ASecondManagerDestroysItselfAndTheFirstStaysInCharge) {
  testing::GameHarness game;
  game.Boot();
  AdManager* first = AdManager::Instance();
  // The game already has its manager, so this one must go within a frame, without counting the
  // session a second time.
  game.engine().CreateObject("another").AddComponent<AdManager>();
  game.Frames(1);
  EXPECT_EQ(AdManager::Instance(), first);
  EXPECT_EQ(game.FindAny("another"), nullptr);
  EXPECT_EQ(game.prefs().GetInt("sessioncount"), 1);
}

TEST(Startup, CallMenuLaterStillWaitsOneSecond) {
  testing::GameHarness game;
  game.BootToMenu();
  AdManager::Instance()->rewardnum = 14;
  AdManager::Instance()->OnRewardedEarned();
  game.Frames(59);
  // The start-up scene and the first menu load account for these two; the reward's load adds the
  // third.
  EXPECT_EQ(game.Events("scene").size(), 2u);
  game.Frames(1);
  EXPECT_EQ(game.Events("scene").size(), 3u);
  EXPECT_EQ(game.engine().ActiveScene().name, "MainMenu");
}

TEST(KeepAcrossScenesTest, DoesNotLookForCopies) {
  testing::GameHarness game;
  Engine& e = game.engine();
  e.RegisterScene(7, "Keeps",
                  [](Engine& en) { en.CreateObject("kept").AddComponent<KeepAcrossScenes>(); });
  e.LoadSceneNow(7);
  // The object from the first load survives this one while the builder makes another, hence two.
  e.LoadScene(7);
  game.Frames(1);
  int kept = 0;
  for (auto& o : e.Objects()) kept += o->Name() == "kept";
  EXPECT_EQ(kept, 2);
}

}  // namespace
}  // namespace tethered
