// The level's interface in motion: "GO.!" flashes, the time warning blinks and the result
// pages' buttons rise into place, on the real level scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using testing::LevelRun;

TEST(PageMotion, GoFlashesAndTheTimeWarningBlinks) {
  LevelRun run;
  run.game.engine().Get<Prefs>().SetString("HELP", "true");
  run.EnterFromMenu(2);
  run.DismissInstruction();
  Text* count = run.gm().countDownTxt.get();
  std::set<float> figureGreens, goGreens;
  ASSERT_TRUE(run.RunUntil(
      [&] {
        if (count->gameObject().ActiveInHierarchy())
          (count->text == "GO.!" ? goGreens : figureGreens).insert(count->color.g);
        return !count->gameObject().ActiveInHierarchy() && !goGreens.empty();
      },
      6));
  EXPECT_EQ(figureGreens.size(), 1u);                // 3, 2 and 1 keep their colour
  EXPECT_EQ(goGreens.size(), 2u);                    // "GO.!" turns between two
  EXPECT_EQ(count->color.g, *figureGreens.begin());  // and leaves the label as it was

  run.clock().timeToReach = 9.5f;
  Text* warning = run.gm().outOfTimeTxt.get();
  ASSERT_TRUE(run.RunUntil([&] { return warning->gameObject().ActiveInHierarchy(); }, 2));
  float low = 1, high = 0;
  run.RunUntil(
      [&] {
        low = std::min(low, warning->CanvasAlpha());
        high = std::max(high, warning->CanvasAlpha());
        return false;
      },
      2.5);
  EXPECT_LT(low, 0.2f);
  EXPECT_GT(high, 0.95f);
}

TEST(PageMotion, ResultButtonsRiseIntoPlace) {
  LevelRun run;
  GameManager::isRetryClick = true;  // the clock runs from the first frame
  run.EnterFromMenu(1);
  run.game.Frames(1);
  run.clock().timeToReach = 1;
  ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 4));
  const float placed = -280;
  GameObject* buttons[] = {run.game.Find("RetryClick"), run.game.Find("FailHomeClick")};
  for (GameObject* b : buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_LT(b->transform().LocalPosition().y, placed - 100) << b->Name();
  }
  run.game.Run(1.5);
  for (GameObject* b : buttons) EXPECT_NEAR(b->transform().LocalPosition().y, placed, 0.5f);
  // Where it rests it still takes the tap.
  EXPECT_TRUE(run.game.Press("RetryClick"));
}

// Each figure of the count-down, the first included, comes in at one size, and "GO.!" is
// written exactly so.
TEST(PageMotion, CountDownFiguresComeInAtOneSize) {
  LevelRun run;
  run.game.engine().Get<Prefs>().SetString("HELP", "true");
  run.EnterFromMenu(2);
  run.DismissInstruction();
  Text* count = run.gm().countDownTxt.get();
  std::vector<std::pair<std::string, float>> arrivals;  // text and scale as it first shows
  ASSERT_TRUE(run.RunUntil(
      [&] {
        if (count->gameObject().ActiveInHierarchy() &&
            (arrivals.empty() || arrivals.back().first != count->text))
          arrivals.emplace_back(count->text, count->gameObject().transform().LocalScale().x);
        return run.Shown(run.gm().controls);
      },
      5));
  ASSERT_EQ(arrivals.size(), 4u);
  EXPECT_EQ(arrivals[3].first, "GO.!");
  for (const auto& [text, scale] : arrivals)
    EXPECT_NEAR(scale, arrivals[0].second, 0.05f) << text << " arrives at another size";
  EXPECT_NEAR(arrivals[0].second, 3, 0.2f);  // seen a frame into its shrink
}

// Pages that show, or stay up, with the game stopped come in all the same: on unscaled time.
TEST(PageMotion, PagesComeInWhileTheClockIsStopped) {
  struct Case {
    const char* page;
    std::function<void(GameManager&)> open;
    const char* element;  // under the page
    float restingY;       // its local height in place; NAN: check its scale instead
  };
  const Case cases[] = {
      {"pausePage", [](GameManager& gm) { gm.PauseClick(); }, "Panel", NAN},
      {"levelFailPage", [](GameManager& gm) { gm.ShowLevelFailPopUp(); }, "RetryClick", -280},
      {"levelFailPage", [](GameManager& gm) { gm.ShowLevelFailPopUp(); }, "Panel", NAN},
      {"levelCompletePage", [](GameManager& gm) { gm.LevelComplete(); }, "NextBtnClick", -270},
      {"levelCompletePage", [](GameManager& gm) { gm.LevelComplete(); }, "Star", NAN},
  };
  for (const Case& c : cases) {
    LevelRun run;
    GameManager::isRetryClick = true;
    run.EnterFromMenu(1);
    run.game.Frames(2);
    c.open(run.gm());
    run.game.engine().SetTimeScale(0);  // paused, or the window in the background
    GameObject* page = run.game.Find(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    GameObject* element = nullptr;
    for (auto& o : run.game.engine().Objects())
      for (GameObject* p = o.get(); p && !element; p = p->Parent())
        if (p == page && o->Name() == c.element) element = o.get();
    ASSERT_NE(element, nullptr) << c.page << " " << c.element;
    run.game.Run(2.5);
    EXPECT_EQ(run.game.engine().time().timeScale, 0) << c.page;
    if (std::isnan(c.restingY)) {
      EXPECT_NEAR(element->transform().LocalScale().x, 1, 1e-3f) << c.page << " " << c.element;
    } else {
      EXPECT_NEAR(element->transform().LocalPosition().y, c.restingY, 0.5f)
          << c.page << " " << c.element;
    }
  }
}

}  // namespace
}  // namespace tethered
