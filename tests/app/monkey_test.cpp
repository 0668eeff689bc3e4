// The monkey's own rules: it catches a game left standing still, and it tries the back key on
// every page it comes across.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "app/monkey.h"
#include "level/game_manager.h"
#include "scenes/scenes.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

using testing::GameHarness;

// Each test brings a harness-driven game to some state and reads the monkey's failure(), which
// stays empty while it has found no fault. The first test calls Begin and EndFrame by hand for a
// single verdict. The other two add the monkey to the engine as a system, so that stepping frames
// runs it, and remove it before the checks, because the engine holds a pointer to a local that is
// destroyed before the harness.
TEST(MonkeyRules, AStoppedClockIsAFaultExceptUnderThePausePage) {
  struct Case {
    const char* what;
    bool inLevel;     // else the menu
    bool pause;       // the pause page is shown
    bool background;  // the window has lost the focus
    bool fault;
  };
  const Case cases[] = {
      {"menu, stopped", false, false, false, true},
      {"menu, stopped in the background", false, false, true, false},
      {"level, stopped without the pause page", true, false, false, true},
      {"level, paused", true, true, false, false},
  };
  for (const Case& c : cases) {
    GameHarness game;
    game.BootToMenu();
    if (c.inLevel) {
      GameManager::isRetryClick = true;
      game.Press("Play");
      game.Run(0.5);
      game.Press("CarSelect");
      game.Run(0.5);
      game.Press("LevelStart");
      game.Run(0.5);
      // The pause case below calls PauseClick through this pointer, so the test stops here if the
      // presses did not bring up a level.
      ASSERT_TRUE(GameManager::_instance.get()) << c.what;
    }
    app::Monkey monkey(1);
    monkey.Begin(game.engine().Get<Prefs>());
    monkey.SetInBackground(c.background);
    // Only the pause case goes through the game's own click, which brings up the page; the others
    // stop the clock directly, leaving no page to excuse it.
    if (c.pause)
      GameManager::_instance.get()->PauseClick();
    else
      game.engine().SetTimeScale(0);
    monkey.EndFrame(game.engine());
    EXPECT_EQ(!monkey.failure().empty(), c.fault) << c.what << ": " << monkey.failure();
    if (c.fault) {
      // The message must name the stopped clock, or some other fault would satisfy the check
      // above.
      EXPECT_NE(monkey.failure().find("time scale 0"), std::string::npos);
    }
  }
}

TEST(MonkeyRules, ASceneThatBeginsStoppedIsAFault) {
  GameHarness game;
  game.engine().RegisterScene(9, "Frozen", [](Engine& e) {
    e.CreateObject("Freezer");
    e.SetTimeScale(0);
  });
  game.BootToMenu();
  app::Monkey monkey(1);
  monkey.Begin(game.engine().Get<Prefs>());
  game.engine().AddSystem(&monkey);
  game.Frames(3);
  // A clean run on the menu first shows that the failure found later comes from the Frozen scene.
  EXPECT_EQ(monkey.failure(), "");
  game.engine().LoadScene("Frozen");
  game.Frames(2);
  game.engine().RemoveSystem(&monkey);
  EXPECT_NE(monkey.failure().find("\"Frozen\" began at time scale 0"), std::string::npos)
      << monkey.failure();
}

// The pages and popups a player can be on, the one drawn over the others first.
constexpr std::string_view kPages[] = {"AdvertCard",         "quitPage",      "storePage",
                                       "settingsPages",      "levelFailPage", "levelCompletePage",
                                       "preLevelFailPage",   "pausePage",     "instruction_2",
                                       "instruction_1",      "handHelp",      "help",
                                       "levelSelectionPage", "upgradePage",   "menuPage"};

TEST(MonkeyRules, EveryPageOnShowGetsTheBackKey) {
  bool level = false;
  for (uint64_t seed : {1u, 3u}) {
    GameHarness game;
    game.prefs().SetInt("totalCoins", 5000);
    app::Monkey monkey(seed);
    monkey.Begin(game.engine().Get<Prefs>());
    game.engine().AddSystem(&monkey);
    game.BootToMenu();
    std::set<std::string> seen;
    // At most 12000 frames for each seed, cut short by the first failure so that the check after
    // the loop reports it.
    for (int frame = 0; frame < 200 * 60 && monkey.failure().empty(); ++frame) {
      game.Frames(1);
      // Stops at the first name found, so with quitPage over menuPage only quitPage is noted for
      // that frame.
      for (auto name : kPages)
        if (game.Find(std::string(name))) {
          // The scene's name goes in front to match the keys of pagesBacked(), and the level check
          // below relies on that prefix.
          seen.insert(game.engine().ActiveScene().name + "/" + std::string(name));
          break;
        }
    }
    game.engine().RemoveSystem(&monkey);
    EXPECT_EQ(monkey.failure(), "") << "seed " << seed;
    for (const std::string& page : seen) {
      EXPECT_TRUE(monkey.pagesBacked().contains(page)) << "seed " << seed << ": " << page;
      // Carried across the seeds: one of them reaching a level is enough.
      level = level || page.starts_with(scenes::kLevelSceneName);
    }
  }
  EXPECT_TRUE(level) << "no seed reached a level: the level's pages went untried";
}

}  // namespace
}  // namespace tethered
