// The built-in player through the real executable's run, headless: from a fresh store it plays
// through the menus, wins level 1, takes the double coins once and goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "tests/app/app_run.h"
#include "tests/app/level_test_mode.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  double t = -1;
  int left = 0, reward = 0;
};

class AutoplayRun : public testing::AppRunTest {
 protected:
  std::vector<nlohmann::json> Play(std::vector<std::string> extra, const std::string& name) {
    std::vector<std::string> args = {"--headless", "--autoplay",
                                     "--data-dir", (dir / "data").string(),
                                     "--events",   (dir / name).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(args), 0);
    return Events(dir / name);
  }
  std::string Stored(const std::string& key) {
    testing::GameHarness::ResetClassState();
    ::testing::internal::CaptureStdout();
    app::Run({"--print-prefs", "--data-dir", (dir / "data").string()});
    std::string all = ::testing::internal::GetCapturedStdout();
    auto at = all.find(key + "=");
    if (at == std::string::npos) return "";
    auto end = all.find('\n', at);
    return all.substr(at + key.size() + 1, end - at - key.size() - 1);
  }
};

TEST_F(AutoplayRun, FromAFreshStoreWinsLevelOneAndTakesTheDoubleCoins) {
  // Long enough for level 1 and its pages, too short to win level 2 as well.
  auto events = Play({"--seconds", "120"}, "events.jsonl");
  double complete = -1, page = -1;
  int reward = 0, chainOrCrash = 0;
  for (auto& e : events) {
    if (e["kind"] == "outcome" && e["level"] == 1) {
      if (e["what"] == "complete" && complete < 0) {
        complete = e["t"];
        reward = e["reward"];
        EXPECT_GT(e["left"].get<double>(), 0);
      }
      if (e["what"] == "chain" || e["what"] == "crash") ++chainOrCrash;
    }
    if (e["kind"] == "page" && e["name"] == "levelCompletePage" && page < 0) page = e["t"];
  }
  ASSERT_GT(complete, 0) << "level 1 was not completed";
  EXPECT_NEAR(page - complete, 1, 0.02);
  EXPECT_EQ(chainOrCrash, 0);
  EXPECT_EQ(Stored("levelUnlocked"), "2");
  EXPECT_EQ(Stored("totalCoins"), std::to_string(3 * reward));
}

TEST_F(AutoplayRun, EachBuiltLevelIsWonInTestModeTheSameWayTwice) {
  for (int level : {1, 2, 3}) {
    std::vector<std::string> args = {"--level", std::to_string(level), "--seconds", "230"};
    auto first = Play(args, "a.jsonl");
    fs::remove_all(dir / "data");
    auto second = Play(args, "b.jsonl");
    fs::remove_all(dir / "data");
    EXPECT_EQ(first, second) << "level " << level;
    int wins = 0, fails = 0;
    for (auto& e : first)
      if (e["kind"] == "outcome" && e["level"] == level) {
        wins += e["what"] == "complete";
        fails += e["what"] != "complete";
      }
    EXPECT_GE(wins, 1) << "level " << level;
    EXPECT_EQ(fails, 0) << "level " << level;
  }
}

}  // namespace
}  // namespace tethered

#include <random>

#include "app/autoplay.h"
#include "level/game_manager.h"
#include "runtime/root/runtime_engine.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"

namespace tethered {
namespace {

// A window on a slow machine draws far fewer frames than the physics steps; each of the
// player's decisions then lasts several steps. It must still keep the chain whole.
TEST(AutoplaySlowFrames, WinsLevelOneAtTwelveFramesASecond) {
  // 0: frames of uneven length, as a loaded machine draws them.
  for (double fps : {30.0, 12.0, 0.0}) {
    std::mt19937 jitter(7);
    std::uniform_real_distribution<double> frame(1.0 / 60, 1.0 / 7);
    testing::GameHarness::ResetClassState();
    {
      RuntimeEngine engine;
      testing::PrepareLevelTestMode(engine, 1);
      app::Autoplay player;
      engine.AddSystem(&player);
      engine.LoadSceneNow(scenes::kLevelScene);
      std::string what;
      while (engine.time().unscaledTime < 200 && what.empty()) {
        engine.Step(fps > 0 ? 1.0 / fps : frame(jitter));
        for (auto& r : engine.Get<EventLog>().Records())
          if (r.kind == "outcome") what = r.String("what");
      }
      engine.RemoveSystem(&player);
      EXPECT_EQ(what, "complete") << fps << " frames a second";
    }
    testing::GameHarness::ResetClassState();
  }
}

}  // namespace
}  // namespace tethered
