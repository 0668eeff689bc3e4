// The level scene's rules, on the real "InGame" scene built from the shipped level files.
#include <gtest/gtest.h>

#include <set>

#include "level/lc_effect.h"
#include "level/level_result.h"
#include "platform/assets.h"
#include "platform/render_settings.h"
#include "shell/game_enum.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

TEST(LevelSetup, PlacesThePairChainsItAndThemesTheLevel) {
  LevelRun run;
  // The garage counts vehicles from 0 and the scene names them from 1, so carIndex 2 has to bring
  // out PlayerVehicle3.
  run.EnterFromMenu(1, 2);
  GameManager& gm = run.gm();
  ASSERT_TRUE(gm.myVehicle && gm.aiVehicle && gm.myLevel);
  EXPECT_EQ(gm.myVehicle->Name(), "PlayerVehicle3");
  EXPECT_EQ(gm.myLevel->Name(), "Level1");
  EXPECT_TRUE(gm.myVehicle->ActiveSelf() && gm.aiVehicle->ActiveSelf() && gm.myLevel->ActiveSelf());
  EXPECT_EQ(gm.aiSped, 25);
  EXPECT_EQ(run.Label("aiSpeedTxtDescription")->text, "Ai Speed is 25 Maintain The Same Speed.");
  ASSERT_TRUE(run.game.engine().Get<RenderSettings>().sky);
  EXPECT_EQ(run.game.engine().Get<RenderSettings>().sky->name, "sunnySkyBox");
  // This start is not a retry, so the controls stay hidden; they come with the end of the
  // count-down, which waits for the first instruction page to be dismissed.
  EXPECT_FALSE(run.Shown(gm.controls));
  run.game.Frames(2);
  // Every joint of the chain counts, the two that fasten its ends included.
  GameObject* chain = run.game.FindAny("Chain");
  ASSERT_NE(chain, nullptr);
  ChainLink* links = chain->GetComponent<ChainLink>();
  // Both counters stand at 12, while the joints on the chain's children add up to 13 below. The
  // two tallies differ, so neither number can be derived from the other when the chain is rebuilt.
  EXPECT_EQ(links->islinkedCount, 12);
  EXPECT_EQ(links->checklinkCount, 12);
  size_t joints = 0;
  for (GameObject* l : chain->Children()) joints += l->GetComponents<Joint>().size();
  EXPECT_EQ(joints, 13u);
  // The computer vehicle waits, chained, until the player drives.
  run.game.Run(4);
  // The limit is 1 km/h rather than exactly zero, which leaves room for small movements of the
  // physics while the pair stands chained.
  EXPECT_LT(gm.aiVehicle->GetComponent<VehicleController>()->CurrentSpeedKmh(), 1.0f);
  EXPECT_FALSE(gm.startAiController);
}

TEST(LevelSetup, ThemesAndSpeedsFollowTheTables) {
  struct Case {
    int level;
    const char* sky;
    Color fog;
    float speed;
  };
  // The second desert's levels take the first desert sky, and the other way round.
  for (Case c : {Case{2, "desertSkyBox_2", {0.498f, 0.478f, 0.521f, 1}, 30},
                 Case{22, "desertSkyBox_1", {0.992f, 0.658f, 0.439f, 1}, 25},
                 Case{3, "mountainSkyBox", {0.352f, 0.352f, 0.29f, 1}, 30},
                 Case{6, "mountainSkyBox", {0.352f, 0.352f, 0.29f, 1}, 45},
                 Case{21, "mountainSkyBox", {0.352f, 0.352f, 0.29f, 1}, 28}}) {
    // Every row gets a fresh run, so a sky or fog left over from the previous level cannot satisfy
    // the next row's checks.
    LevelRun run;
    run.EnterTestMode(c.level);
    const RenderSettings& rs = run.game.engine().Get<RenderSettings>();
    ASSERT_TRUE(rs.sky) << c.level;
    EXPECT_EQ(rs.sky->name, c.sky) << c.level;
    EXPECT_EQ(rs.fogColor, c.fog) << c.level;
    EXPECT_FLOAT_EQ(run.gm().aiSped, c.speed) << c.level;
    // The label shows whole numbers. Without the cast, std::to_string would turn a speed of 30
    // into "30.000000" and the texts would not match.
    EXPECT_EQ(
        run.Label("aiSpeedTxtDescription")->text,
        "Ai Speed is " + std::to_string(static_cast<int>(c.speed)) + " Maintain The Same Speed.");
  }
}

// The theme table the scene hands the manager, from the level files: each list holds the
// levels the game's design gives it, in the design's order of rows, every level once.
TEST(LevelSetup, TheThemeTableHoldsEachLevelOnce) {
  LevelRun run;
  run.EnterTestMode(1);
  struct Row {
    const char* list;
    std::vector<int> levels;
  };
  const Row want[] = {{"sunnyThemeLevels", {1, 4, 10, 14}},
                      {"desertTheme_2_Levels", {22, 24, 25}},
                      {"desertTheme_1_Levels", {2, 12, 19}},
                      {"mountainTheme_Levels", {3, 6, 8, 11, 15, 18, 20, 21, 23}},
                      {"cityTheme_Levels", {5, 7, 9, 13, 16, 17}}};
  const auto& table = run.gm().themeTable;
  // This has to stop the test on a mismatch: the loop indexes `want` by the table's length, and a
  // longer table would read past the array.
  ASSERT_EQ(table.size(), std::size(want));
  std::set<int> seen;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].list, want[i].list);
    EXPECT_EQ(table[i].levels, want[i].levels) << want[i].list;
    // insert().second is false for a number already in the set, so a level listed twice fails
    // here, even when the second listing is in another theme.
    for (int n : table[i].levels) EXPECT_TRUE(seen.insert(n).second) << n;
  }
  // The rows hold 4 + 3 + 3 + 9 + 6 levels, which makes 25 only if none repeats.
  EXPECT_EQ(seen.size(), 25u);
  EXPECT_EQ(run.gm().aiSpeedTable.size(), 25u);
}

TEST(LevelSetup, TestModeEndsOnceTheMenuHasRun) {
  {
    LevelRun run;
    // Test mode takes the vehicle by the number in its name: 5 gives PlayerVehicle5, unlike the
    // menu's index from 0.
    run.EnterTestMode(3, 5);
    EXPECT_TRUE(run.gm().isTesting);
    EXPECT_EQ(run.gm().myVehicle->Name(), "PlayerVehicle5");
    EXPECT_EQ(run.gm().myLevel->Name(), "Level3");
  }
  LevelRun run;
  // The last argument switches the test flag on after the menu has booted. Entering through the
  // level selection must still win, with level 2 chosen and isTesting false.
  run.EnterFromMenu(2, 0, true);
  EXPECT_FALSE(run.gm().isTesting);
  EXPECT_EQ(run.gm().myLevel->Name(), "Level2");
}

// The shipped assets with one level file taken away.
class WithoutLevelFile : public AssetSource {
 public:
  // The name must equal the one passed to Read in full, folder and extension included; any other
  // spelling hides nothing.
  explicit WithoutLevelFile(std::string name) : name_(std::move(name)) {}
  Asset Read(std::string_view name) const override {
    if (name == name_) {
      Asset gone;
      gone.missing = true;
      gone.error = std::string(name) + ": no such asset";
      return gone;
    }
    return inner ? inner->Read(name) : ReadShipped(name);
  }
  // The source that was installed before this one, owned here while this one stands in for it.
  // Null means none was installed, and reads then go through ReadShipped.
  std::unique_ptr<AssetSource> inner;

 private:
  static Asset ReadShipped(std::string_view name);
  std::string name_;
};

// Called when there is no inner source. Were this object still installed, ReadAsset would come
// back to Read, which would call this function again without end. The local `self` keeps the
// object alive while it is uninstalled, and the result is held in a local so that the source can
// be put back before returning.
Asset WithoutLevelFile::ReadShipped(std::string_view name) {
  // Without an installed source ReadAsset reads the assets folder; step aside for the read.
  auto self = SetAssetSource(nullptr);
  Asset a = ReadAsset(name);
  SetAssetSource(std::move(self));
  return a;
}

TEST(LevelSetup, AMissingOrBadLevelFileReturnsToTheMenu) {
  auto hiding = std::make_unique<WithoutLevelFile>("levels/level24.json");
  // The plain pointer is taken before the move empties `hiding`. It stays valid as long as the
  // source is installed, and is the way to reach `inner` afterwards.
  WithoutLevelFile* source = hiding.get();
  source->inner = SetAssetSource(std::move(hiding));
  // Puts the earlier source back however the test ends, including an early return from a failed
  // ASSERT. It is declared before `run`, so the level is torn down first, with the hiding source
  // still installed. `inner` is moved out before the hiding source itself is destroyed.
  struct Restore {
    WithoutLevelFile* source;
    ~Restore() { SetAssetSource(std::move(source->inner)); }
  } restore{source};
  LevelRun run;
  // A level whose file is gone is still a level, one that cannot be played: the ones after it stay.
  EXPECT_EQ(LevelCount(), 25);
  run.EnterFromMenu(24);
  run.game.Frames(3);
  EXPECT_EQ(run.game.engine().ActiveScene().name, scenes::kMenuSceneName);
  // Exactly one event is expected, so a level that reported its failure again on later frames
  // would fail here. The size is asserted first because the next line reads element 0.
  auto errors = run.game.Events("levelerror");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].String("error").find("level24"), std::string::npos);
}

TEST(StartSequence, FirstLevelEverRunsTheHelpThenCountsDown) {
  LevelRun run;
  run.EnterFromMenu(1);
  GameManager& gm = run.gm();
  EXPECT_EQ(run.game.engine().Get<Prefs>().GetString("HELP"), "false");
  EXPECT_FALSE(run.Shown(gm.instruction_1));
  // The first instruction page opens about one second into the level; the extra 0.05 s steps just
  // past that moment.
  run.game.Run(1.05);
  ASSERT_TRUE(run.Shown(gm.instruction_1));
  run.game.Press("HideInstruction_1");
  run.game.Frames(1);
  // The times below count from here. With the help, the controls come 12.5 s after the dismissal;
  // once HELP is "true" the next test expects them after 3 s.
  double dismissed = run.Now();
  // Read as the starting value of the clock. It falls in whole seconds, so over the 12.5 s that
  // follow the expected loss is 12, give or take one tick.
  float limit = run.clock().timeToReach;
  EXPECT_TRUE(run.clock().Running());
  EXPECT_TRUE(run.Shown(gm.help));
  EXPECT_FALSE(run.Shown(gm.handHelp));
  run.game.Run(3.05);
  EXPECT_TRUE(run.Shown(gm.handHelp));
  run.game.Run(6);
  EXPECT_FALSE(run.Shown(gm.help));
  EXPECT_FALSE(run.Shown(gm.handHelp));
  EXPECT_EQ(run.game.engine().Get<Prefs>().GetString("HELP"), "true");
  // The count-down: 3, 2, 1, "GO.!", never 0; the controls come with "GO.!".
  std::vector<std::string> shown;
  Text* label = gm.countDownTxt.get();
  ASSERT_TRUE(run.RunUntil(
      [&] {
        // RunUntil calls this once a frame, so a text is stored only when it differs from the last
        // one: frames reading 3, 3, 2 store "3", "2". The label must be active, or text left in a
        // hidden label would be recorded. Recording comes before the check of the controls, so
        // "GO.!" is caught on the frame that ends the wait.
        if (label->gameObject().ActiveInHierarchy() &&
            (shown.empty() || shown.back() != label->text))
          shown.push_back(label->text);
        return run.Shown(gm.controls);
      },
      6));
  EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO.!"}));
  EXPECT_NEAR(run.Now() - dismissed, 12.5, 0.1);
  // The clock ran through the help and the count-down.
  EXPECT_NEAR(limit - run.clock().timeToReach, 12, 1.01);
}

TEST(StartSequence, LaterLevelsCountDownAtOnceAndRetryStartsDriving) {
  {
    LevelRun run;
    run.game.engine().Get<Prefs>().SetString("HELP", "true");
    run.EnterFromMenu(2);
    run.DismissInstruction();
    double dismissed = run.Now();
    EXPECT_FALSE(run.Shown(run.gm().help));
    ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().controls); }, 5));
    EXPECT_NEAR(run.Now() - dismissed, 3, 0.1);
  }
  LevelRun run;
  // The flag is static and the level's start depends on it, so it must be set before the scene is
  // entered.
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  EXPECT_TRUE(run.Shown(run.gm().controls));
  EXPECT_TRUE(run.clock().Running());
  run.game.Run(2);
  // By now an ordinary start would have opened this page, which comes after about one second. A
  // retry skips it and leaves HELP at "false", so skipping does not count as having seen the help.
  EXPECT_FALSE(run.Shown(run.gm().instruction_1));
  EXPECT_EQ(run.game.engine().Get<Prefs>().GetString("HELP"), "false");
}

TEST(LevelClock, FormatsAndWarns) {
  struct Case {
    float seconds;
    const char* text;
  };
  // Minutes and seconds only, with the seconds padded to two digits. Whole hours drop out: 3725 s
  // is 1 h 2 min 5 s and reads "2:05". Negative time reads as zero.
  for (Case c : {Case{74, "1:14"}, Case{9, "0:09"}, Case{0, "0:00"}, Case{600, "10:00"},
                 Case{3725, "2:05"}, Case{-3, "0:00"}})
    EXPECT_EQ(FormatClock(c.seconds), c.text) << c.seconds;

  LevelRun run;
  GameManager::isRetryClick = true;  // the clock runs from the first frame
  run.EnterFromMenu(1);
  run.game.Frames(1);
  // Set after the clock has started. Each run of about a second then crosses one tick: 12 becomes
  // 0:11, still without a warning, and the next tick gives 0:10, where the warning begins.
  run.clock().timeToReach = 12;
  run.game.Run(1.01);
  EXPECT_EQ(run.clock().timerFormatted, "0:11");
  EXPECT_FALSE(run.Shown(run.gm().outOfTimeTxt->gameObject().ref()));
  run.game.Run(1);
  EXPECT_EQ(run.clock().timerFormatted, "0:10");
  EXPECT_EQ(run.clock().timeToReachText->color.g, 0);  // red
  EXPECT_TRUE(run.gm().outOfTimeTxt->gameObject().ActiveInHierarchy());
  // Paused, nothing ticks.
  run.game.Press("PauseClick");
  run.game.Run(3);
  EXPECT_EQ(run.clock().timerFormatted, "0:10");
  run.game.Press("ResumeClick");
  // The label reads 0:00 for one tick, then the level-fail page follows, once.
  ASSERT_TRUE(run.RunUntil([&] { return run.clock().timerFormatted == "0:00"; }, 11));
  EXPECT_FALSE(run.Shown(run.gm().levelFailPage));
  run.game.Run(1.01);
  EXPECT_TRUE(run.Shown(run.gm().levelFailPage));
  // Three more seconds on the fail page give a repeated time-out the chance to show up as a second
  // event.
  run.game.Run(3);
  auto outcomes = run.game.Events("outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].String("what"), "timeout");
}

TEST(Outcomes, UnlockingFollowsTheHighestLevelAndStopsAt25) {
  // The rows in order: finishing the highest unlocked level opens the next; finishing an earlier
  // one changes nothing; level 25 opens no 26; and test mode stores nothing.
  struct Case {
    int played, unlocked, stored;
    bool testing;
  };
  for (Case c :
       {Case{3, 3, 4, false}, Case{2, 4, 4, false}, Case{25, 25, 25, false}, Case{3, 3, 3, true}}) {
    LevelRun run;
    if (c.testing)
      run.EnterTestMode(c.played);
    else
      run.EnterFromMenu(std::min(c.played, 3));  // the levels with files
    // The level selection's choice is what counts as played.
    if (!c.testing) LevelSelection::_instance.get()->levelNumber = c.played;
    // Written after the level is entered, because EnterFromMenu raises levelUnlocked itself when
    // it is below the level asked for.
    run.game.engine().Get<Prefs>().SetInt("levelUnlocked", c.unlocked);
    run.gm().LevelComplete();
    EXPECT_EQ(run.game.engine().Get<Prefs>().GetInt("levelUnlocked"), c.stored) << c.played;
    EXPECT_TRUE(run.Shown(run.gm().levelCompletePage));
  }
}

TEST(Outcomes, CrashLeadsToFailOrPreFailAndCountsOnce) {
  for (bool saved : {false, true}) {
    LevelRun run;
    GameManager::isRetryClick = true;
    run.EnterFromMenu(1);
    run.game.Frames(2);
    run.Unchain();
    run.game.Frames(1);
    if (saved) {
      GameObject* save =
          SavePointHandler::_instance->gameObject().engine().FindIncludingInactive("SavePoint1");
      ASSERT_NE(save, nullptr);
      run.TouchSavePoint(*save);
      ASSERT_TRUE(run.RunUntil([] { return SavePointHandler::HasSavePoint(); }, 1));
    }
    run.DropOffTheCourse();
    ASSERT_TRUE(run.RunUntil([] { return PlayerManager::isCollided; }, 5));
    double crashed = run.Now();
    // With a save point the crash leads to the page that offers to continue, without one straight
    // to the fail page. The same two-second delay is expected for both.
    const Ref<GameObject>& page = saved ? run.gm().preLevelFailPage : run.gm().levelFailPage;
    ASSERT_TRUE(run.RunUntil([&] { return run.Shown(page); }, 3));
    EXPECT_NEAR(run.Now() - crashed, 2, 0.05);
    run.game.Run(3);  // the body rolls on the ground: no second outcome
    int crashes = 0;
    for (auto& o : run.game.Events("outcome")) crashes += o.String("what") == "crash";
    EXPECT_EQ(crashes, 1);
    EXPECT_FALSE(run.Shown(saved ? run.gm().levelFailPage : run.gm().preLevelFailPage));
  }
}

TEST(Outcomes, ATornChainFailsEvenWithASavePoint) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  // Set directly instead of driving through the trigger, so the vehicle stays where it is on the
  // road and the torn chain is the one thing that can end the run.
  SavePointHandler::_instance->lastSavePoint = run.game.FindAny("SavePoint1")->ref();
  run.TearChain();
  run.game.Frames(1);
  // Torn on the road: decided once the player's vehicle has stayed on the road for the grace.
  EXPECT_FALSE(ChainLink::isLevelFail);
  run.game.Run(ChainLink::kFallGraceSeconds + 0.05);
  EXPECT_TRUE(ChainLink::isLevelFail);
  EXPECT_FALSE(run.Shown(run.gm().levelFailPage));
  // The grace cancels out: (grace + 0.05) + (2.05 - grace) is 2.1 s after the tear. The page is
  // thus timed from the tear and not from the moment the level is judged failed.
  run.game.Run(2.05 - ChainLink::kFallGraceSeconds);
  EXPECT_TRUE(run.Shown(run.gm().levelFailPage));
  EXPECT_FALSE(run.Shown(run.gm().preLevelFailPage));
  ASSERT_EQ(run.game.Events("outcome").size(), 1u);
  EXPECT_EQ(run.game.Events("outcome")[0].String("what"), "chain");
}

TEST(Continue, PutsThePlayerBackAtTheSavePointWithItsTime) {
  for (bool timedOut : {false, true}) {
    LevelRun run;
    GameManager::isRetryClick = true;
    run.EnterFromMenu(1);
    run.game.Frames(2);
    run.Unchain();
    GameObject* save = run.game.FindAny("SavePoint1");
    run.clock().timeToReach = 50;
    run.TouchSavePoint(*save);
    ASSERT_TRUE(run.RunUntil([] { return SavePointHandler::HasSavePoint(); }, 1));
    // The clock was set to 50 just before the touch, and the save point must record that value
    // before a tick takes a second off.
    EXPECT_EQ(SavePoint::timeWhenSavepointCollected, 50);
    ASSERT_EQ(run.game.Events("savepoint").size(), 1u);
    if (timedOut) {
      run.clock().timeToReach = 1;
      ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().preLevelFailPage); }, 3));
      EXPECT_TRUE(run.Shown(PreLevelFail::_instance->timeUp));
      EXPECT_FALSE(run.Shown(PreLevelFail::_instance->youCrashed));
    } else {
      run.DropOffTheCourse();
      ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().preLevelFailPage); }, 6));
      EXPECT_TRUE(run.Shown(PreLevelFail::_instance->youCrashed));
    }
    run.game.Press("WatchVideoAndContinue");
    run.game.Frames(1);
    // After a crash the clock goes back to the 50 s recorded at the save point. After a time-out
    // it gets 90 s instead, though the same 50 was recorded.
    EXPECT_EQ(run.clock().timeToReach, timedOut ? 90 : 50);
    EXPECT_FALSE(run.Shown(run.gm().preLevelFailPage));
    EXPECT_FALSE(PlayerManager::isCollided);
    auto* rb = run.body().GetComponent<Rigidbody>();
    // The body is held kinematic at first, so it rests exactly on the save point with no speed
    // left from the fall. Within a quarter of a second it is handed back to the physics, gravity
    // included.
    EXPECT_TRUE(rb->IsKinematic());
    EXPECT_LT((run.body().transform().Position() - save->transform().Position()).Length(), 0.01f);
    // A dot product of two unit vectors above 0.999 means the headings agree to within about 2.6
    // degrees.
    EXPECT_GT(run.body().transform().Forward().Dot(save->transform().Forward()), 0.999f);
    EXPECT_LT(rb->Velocity().Length(), 0.01f);
    run.game.Run(0.25);
    EXPECT_FALSE(rb->IsKinematic());
    EXPECT_TRUE(rb->UseGravity());
    // The clock still loses one second a second.
    run.game.Run(2);
    EXPECT_NEAR(run.clock().timeToReach, timedOut ? 88 : 48, 1.01);
  }
}

TEST(Results, DoubleCoinsCreditsThreeTimesTheRewardEachPress) {
  LevelRun run;
  run.EnterFromMenu(2);
  int reward = LevelRewardOf(2);
  // With a reward of zero every sum below would hold even if the button did nothing.
  ASSERT_GT(reward, 0);
  run.gm().LevelComplete();
  run.game.Frames(2);
  EXPECT_EQ(LevelComplete::_instance->levelRewardTxt->text, std::to_string(reward));
  // Read after LevelComplete, so the differences below measure the button alone. With a reward of
  // 100 the total rises by 300 on the first press and stands 600 higher after the second.
  int before = run.game.engine().Get<Prefs>().GetInt("totalCoins");
  run.game.Press("doubleCoins");
  EXPECT_EQ(run.game.engine().Get<Prefs>().GetInt("totalCoins"), before + 3 * reward);
  EXPECT_EQ(LevelComplete::_instance->totalCoinsText->text, std::to_string(before + 3 * reward));
  EXPECT_EQ(LevelComplete::_instance->totalScoreTxt->text, std::to_string(before + 3 * reward));
  run.game.Run(8);  // past the advert
  // The advert may already have gone by itself, so it is closed only if it is still found;
  // otherwise it could stand in the way of the second press.
  if (GameObject* close = run.game.Find("AdvertClose")) run.game.Press(close->Name());
  run.game.Frames(2);
  run.game.Press("doubleCoins");
  EXPECT_EQ(run.game.engine().Get<Prefs>().GetInt("totalCoins"), before + 6 * reward);
}

TEST(Results, NextRetryAndHomeLeaveForTheMenu) {
  struct Case {
    const char* button;
    const char* page;  // the menu page that opens
  };
  for (Case c : {Case{"NextBtnClick", "upgradePage"}, Case{"RetryClick", "upgradePage"},
                 Case{"HomeClick", "menuPage"}}) {
    LevelRun run;
    run.EnterFromMenu(1);
    run.game.Frames(2);
    int coins = run.game.engine().Get<Prefs>().GetInt("totalCoins");
    std::string b = c.button;
    // Each button sits on a page of its own, which has to be opened first: the complete page for
    // next, the fail page for retry and the pause page for home.
    if (b == "NextBtnClick") run.gm().LevelComplete();
    if (b == "RetryClick") run.gm().ShowLevelFailPopUp();
    if (b == "HomeClick") run.game.Press("PauseClick");
    run.game.Frames(1);
    ASSERT_TRUE(run.game.Press(c.button)) << c.button;
    run.game.Run(1.5);
    EXPECT_EQ(run.game.engine().ActiveScene().name, scenes::kMenuSceneName) << c.button;
    EXPECT_TRUE(run.game.Find(c.page)) << c.button;
    // Home is pressed while the game is paused at time scale 0; left that way, the menu would open
    // with game time standing still.
    EXPECT_EQ(run.game.engine().time().timeScale, 1);
    // Completing the level and leaving by the next button credits nothing by itself, so the total
    // equals the one read before the page opened.
    EXPECT_EQ(run.game.engine().Get<Prefs>().GetInt("totalCoins"), coins);
  }
}

TEST(Results, PauseRetryShowsTheFailPageOverThePause) {
  LevelRun run;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  run.game.Press("PauseClick");
  EXPECT_EQ(run.game.engine().time().timeScale, 0);
  run.game.Press("PauseRetryClick");
  run.game.Frames(1);
  // Showing the fail page lifts the pause, though the pause page stays open beneath it and no
  // loading screen appears yet.
  EXPECT_EQ(run.game.engine().time().timeScale, 1);
  EXPECT_TRUE(run.Shown(run.gm().levelFailPage));
  EXPECT_TRUE(run.Shown(run.gm().pausePage));
  EXPECT_FALSE(run.Shown(run.gm().loading));
  EXPECT_EQ(LevelFail::_instance->totalCoinsText->text,
            std::to_string(run.game.engine().Get<Prefs>().GetInt("totalCoins")));
}

}  // namespace
}  // namespace tethered

namespace tethered {
namespace {

// Returns the first live, active object tagged "LC", or null when there is none. Destroyed objects
// may still be in the engine's list, so that is checked before anything else is asked of them. The
// pointer does not own the object.
GameObject* FinishOf(LevelRun& run) {
  for (auto& o : run.game.engine().Objects())
    if (!o->IsDestroyed() && o->Tag() == "LC" && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

TEST(Outcomes, TheFinishAndTheGroundKeepTheirGuards) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  run.Unchain();
  GameObject* finish = FinishOf(run);
  ASSERT_NE(finish, nullptr);
  GameObject& body = run.body();
  Vec3 start = body.transform().Position();
  Quat facing = body.transform().Rotation();
  // Sets the body one unit above the finish with the heading it had at the start. It captures by
  // reference, so `finish` must have been checked for null before the first call.
  auto driveInto = [&] {
    body.transform().SetPosition(finish->transform().Position() + Vec3{0, 1, 0});
    body.transform().SetRotation(facing);
  };
  // The finish does not count while the pre-fail popup shows.
  run.gm().isPreLevelFail = true;
  driveInto();
  run.game.Run(1);
  EXPECT_FALSE(run.gm().isLevelComplete);
  run.gm().isPreLevelFail = false;
  // The body goes back to the start for half a second so that the next drive into the finish is a
  // new entry and not a continued stay inside it.
  body.transform().SetPosition(start);
  run.game.Run(0.5);
  driveInto();
  ASSERT_TRUE(run.RunUntil([&] { return run.gm().isLevelComplete; }, 1));
  ASSERT_NE(LCEffect::_instance.get(), nullptr);
  for (auto& o : LCEffect::_instance->levelCompleteEffect) EXPECT_TRUE(o->ActiveSelf());
  run.game.Run(1.05);
  EXPECT_TRUE(run.Shown(run.gm().levelCompletePage));
  // A fall after the finish decides nothing.
  run.DropOffTheCourse();
  run.game.Run(4);
  EXPECT_FALSE(PlayerManager::isCollided);
  EXPECT_FALSE(run.Shown(run.gm().levelFailPage));
  // The waits since the finish add up to 1.05 + 4 + 5.5 = 10.55 s, just past the end of the
  // effects.
  run.game.Run(5.5);  // the celebration ends 10 s after the finish
  for (auto& o : LCEffect::_instance->levelCompleteEffect) EXPECT_FALSE(o->ActiveSelf());
  // Counted at the very end, so a second completion during the celebration or after the fall would
  // be noticed.
  int completes = 0;
  for (auto& e : run.game.Events("outcome")) completes += e.String("what") == "complete";
  EXPECT_EQ(completes, 1);
}

}  // namespace
}  // namespace tethered
