// The HUD's read-outs on the real level scene: the speedometer against the computer driver's
// speed, the chain gauge from slack to torn, and the level-fail page naming what ended the run.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "level/hud_gauges.h"
#include "level/level_result.h"
#include "shell/back_navigation.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

// A level entered from the menu as a retry does: the driving controls show and the clock runs
// at once; the computer waits for the player.
void EnterDriving(LevelRun& run) {
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
}

ChainLink& Chain(LevelRun& run) { return *run.game.FindAny("Chain")->GetComponent<ChainLink>(); }
ChainGauge& Gauge(LevelRun& run) {
  return *run.game.FindAny("ChainGauge")->GetComponent<ChainGauge>();
}
GameObject& ComputerBody(LevelRun& run) {
  return run.gm().aiVehicle->GetComponentInChildren<Rigidbody>()->gameObject();
}

// Still, the chain carries only its own weight: the gauge reads slack, and the load it reads is
// measured against the joints' break force as it stands, whatever that is.
TEST(ChainGauge, AHangingChainReadsSlackAgainstItsBreakForce) {
  LevelRun run;
  EnterDriving(run);
  run.game.Run(2);
  ChainLink& chain = Chain(run);
  ChainGauge& gauge = Gauge(run);
  ASSERT_TRUE(gauge.gameObject().ActiveInHierarchy());
  EXPECT_LT(chain.Tension(), gauge.tautAt);
  EXPECT_EQ(gauge.CurrentBand(), ChainGauge::Band::Slack);
  EXPECT_EQ(run.Label("chainWord")->text, "SLACK");
  EXPECT_NEAR(gauge.fill->fillAmount, chain.Tension(), 1e-6);
  EXPECT_LT(chain.Straightness(), 0.05f);  // it hangs as it was laid
  const float load = chain.Load();
  EXPECT_GT(load, 0.01f);  // its weight hangs on the joints

  for (GameObject* link : run.game.FindAny("Chain")->Children())
    for (Joint* j : link->GetComponents<Joint>()) j->breakForce *= 2;
  run.game.Run(0.5);
  EXPECT_NEAR(chain.Load(), load / 2, load * 0.1f);
}

// The computer vehicle pulled away harder and harder from the player's, held still: the gauge
// goes through taut and about to tear to nearly full before the chain tears, then reads broken.
TEST(ChainGauge, APullThatTearsTheChainReadsNearlyFullFirst) {
  LevelRun run;
  EnterDriving(run);
  run.game.Run(2);
  ChainLink& chain = Chain(run);
  ChainGauge& gauge = Gauge(run);
  run.body().GetComponent<Rigidbody>()->SetKinematic(true);
  GameObject& ai = ComputerBody(run);
  Rigidbody& pulled = *ai.GetComponent<Rigidbody>();
  pulled.SetUseGravity(false);  // no tyres on the road to take some of the pull
  Vec3 away = ai.transform().Position() - run.body().transform().Position();
  away.y = 0;
  away = away.Normalized();

  const double start = run.Now();
  float mostWhole = 0;
  std::set<ChainGauge::Band> seen;
  while (!chain.Torn() && run.Now() - start < 20) {
    pulled.AddForce(away * (3000.0f * static_cast<float>(run.Now() - start)));
    run.game.Frames(1);
    bool whole = true;
    for (GameObject* link : run.game.FindAny("Chain")->Children())
      for (Joint* j : link->GetComponents<Joint>()) whole = whole && !j->Broken();
    if (!whole || chain.Torn()) continue;
    mostWhole = std::max(mostWhole, chain.Tension());
    seen.insert(gauge.CurrentBand());
  }
  ASSERT_TRUE(chain.Torn());
  EXPECT_GT(mostWhole, 0.9f);
  EXPECT_EQ(seen, (std::set<ChainGauge::Band>{ChainGauge::Band::Slack, ChainGauge::Band::Taut,
                                              ChainGauge::Band::Tearing}));
  run.game.Frames(1);
  EXPECT_EQ(chain.Tension(), 1);
  EXPECT_EQ(gauge.CurrentBand(), ChainGauge::Band::Broken);
  EXPECT_EQ(run.Label("chainWord")->text, "BROKEN");
  // A chain torn on the road fails the level once it is clear no fall tore it.
  run.game.Run(ChainLink::kFallGraceSeconds + 0.1);
  EXPECT_TRUE(ChainLink::isLevelFail);
}

// The read-out shows the player's speed in whole km/h, without a sign in reverse, against the
// speed to keep: the level's computer speed until the computer sets off, then its own.
TEST(Speedometer, ShowsThePlayersSpeedAgainstTheComputersAndSaysWhatToDo) {
  struct Case {
    float player;      // km/h
    float computer;    // km/h; < 0: the computer has not set off yet
    const char* keep;  // the computer's speed on show
    const char* cue;
  };
  const Case cases[] = {
      {0, -1, "COMPUTER 25", "SPEED UP"},    {24, -1, "COMPUTER 25", "SAME SPEED"},
      {40, -1, "COMPUTER 25", "SLOW DOWN"},  {-10, -1, "COMPUTER 25", "SPEED UP"},
      {15, 15, "COMPUTER 15", "SAME SPEED"}, {30, 15, "COMPUTER 15", "SLOW DOWN"},
      {5, 15, "COMPUTER 15", "SPEED UP"},
  };
  LevelRun run;
  EnterDriving(run);
  run.Unchain();  // the two are set going apart from each other
  run.game.Frames(1);
  auto* player = run.body().GetComponent<VehicleController>();
  auto* computer = ComputerBody(run).GetComponent<VehicleController>();
  auto* meter = run.game.FindAny("Speedometer")->GetComponent<Speedometer>();
  ASSERT_TRUE(player && computer && meter);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.player) + " against " + std::to_string(c.computer));
    run.gm().startAiController = c.computer >= 0;
    if (c.computer >= 0) computer->SetCurrentSpeedKmh(c.computer);
    player->SetCurrentSpeedKmh(c.player);
    run.game.Frames(1);
    const float kmh = player->CurrentSpeedKmh();
    EXPECT_NEAR(kmh, c.player, 0.6f);
    EXPECT_EQ(run.Label("speedTxt")->text, std::to_string(std::lround(std::fabs(kmh))));
    EXPECT_EQ(run.Label("computerSpeedTxt")->text, c.keep);
    EXPECT_EQ(run.Label("speedCueTxt")->text, c.cue);
    const bool same = std::string(c.cue) == "SAME SPEED";
    EXPECT_EQ(meter->face->color.g, same ? meter->sameColor.g : meter->offColor.g);
  }
}

// The fail page names the first thing that ended the run; a retry from the pause page, even
// after a continued crash, is the player's own choice.
TEST(LevelFailPage, SaysWhatEndedTheRun) {
  struct Case {
    const char* name;
    const char* reason;  // shown
    const char* cause;   // FailReasonFor's key
  };
  const Case cases[] = {
      {"torn chain", "THE CHAIN BROKE", "chain"},
      {"fall", "YOU FELL OFF THE ROAD", "crash"},
      {"time out", "TIME RAN OUT", "timeout"},
      {"time out, popup closed", "TIME RAN OUT", "timeout"},
      {"pause retry", "YOU LEFT THIS RUN", ""},
      {"pause retry after a continued crash", "YOU LEFT THIS RUN", ""},
  };
  std::set<std::string> advice;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun run;
    EnterDriving(run);
    const std::string name = c.name;
    if (name != "torn chain") run.Unchain();
    GameObject* save = run.game.FindAny("SavePoint1");
    if (name == "time out, popup closed" || name == "pause retry after a continued crash") {
      run.TouchSavePoint(*save);
      ASSERT_TRUE(run.RunUntil([] { return SavePointHandler::HasSavePoint(); }, 1));
    }
    if (name == "torn chain") run.TearChain();
    if (name == "fall" || name == "pause retry after a continued crash") run.DropOffTheCourse();
    if (name == "time out" || name == "time out, popup closed") run.clock().timeToReach = 1;
    if (save && SavePointHandler::HasSavePoint()) {
      ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().preLevelFailPage); }, 6));
      run.game.Press(name == "time out, popup closed" ? "ClosePreLevelPopUp"
                                                      : "WatchVideoAndContinue");
      run.game.Frames(1);
    }
    if (name.rfind("pause retry", 0) == 0) {
      ASSERT_TRUE(run.game.Press("PauseClick"));
      ASSERT_TRUE(run.game.Press("PauseRetryClick"));
    }
    ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 6));
    const FailReason expected = FailReasonFor(c.cause);
    LevelFail& page = *run.gm().levelFailPage->GetComponent<LevelFail>();
    EXPECT_EQ(page.reasonTxt->text, c.reason);
    EXPECT_EQ(page.headingTxt->text, *c.cause ? "LEVEL FAILED" : "RUN STOPPED");
    EXPECT_EQ(page.adviceTxt->text, expected.advice);
    advice.insert(page.adviceTxt->text);
  }
  EXPECT_EQ(advice.size(), 4u);  // each cause has its own advice
}

// The fail page's way home is a button of its own, and the back key takes it.
TEST(LevelFailPage, HomeAndTheBackKeyLeaveForTheMenu) {
  for (bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "back key" : "button");
    LevelRun run;
    EnterDriving(run);
    run.gm().ShowLevelFailPopUp();
    run.game.Run(1);
    if (backKey)
      EXPECT_EQ(GoBack(run.game.engine()), "FailHomeClick");
    else
      ASSERT_TRUE(run.game.Press("FailHomeClick"));
    run.game.Run(1.5);
    EXPECT_EQ(run.game.engine().ActiveScene().name, scenes::kMenuSceneName);
    EXPECT_EQ(run.game.engine().time().timeScale, 1);
  }
}

}  // namespace
}  // namespace tethered
