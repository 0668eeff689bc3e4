// The cameras the real scenes have drawn: only those whose pictures are seen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render.h"
#include "runtime/render/render_system.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using Names = std::vector<std::string>;

Names Drawn(Engine& e) {
  Names names;
  for (const Camera* c : e.Get<RenderSystem>().CamerasToDraw())
    names.push_back(c->gameObject().Name());
  return names;
}

class RenderPasses : public ::testing::Test {
 protected:
  void TearDown() override { testing::GameHarness::ResetClassState(); }
  testing::LevelRun run;
};

TEST_F(RenderPasses, TheMenuDrawsOneCameraOnEachPage) {
  testing::GameHarness& game = run.game;
  game.BootToMenu();
  game.Run(1);
  // The garage camera still runs behind the main menu, but the main camera paints over it.
  ASSERT_NE(game.Find("GarageCamera"), nullptr);
  EXPECT_EQ(Drawn(game.engine()), Names{"Main Camera"});
  ASSERT_TRUE(game.Press("Play"));
  game.Run(1);
  EXPECT_EQ(Drawn(game.engine()), Names{"GarageCamera"});
}

TEST_F(RenderPasses, ALevelDrawsItsMapAndMainCameraUntilTheLoadingScreenCoversThem) {
  // Past the first-time help, which cannot be paused over.
  run.game.engine().Get<Prefs>().SetString("HELP", "true");
  run.EnterTestMode(1);
  run.DismissInstruction();
  run.game.Frames(2);
  EXPECT_EQ(Drawn(run.game.engine()), (Names{"MapCamera", "Main Camera"}));
  ASSERT_TRUE(run.game.Press("PauseClick"));
  ASSERT_TRUE(run.Shown(run.gm().pausePage));
  run.game.Frames(2);
  EXPECT_EQ(Drawn(run.game.engine()), (Names{"MapCamera", "Main Camera"}));
  // Home shows the loading screen, then the menu loads at the end of the frame.
  ASSERT_TRUE(run.game.Press("HomeClick"));
  ASSERT_TRUE(run.Shown(run.gm().loading));
  EXPECT_TRUE(Drawn(run.game.engine()).empty());  // the opaque loading screen hides them all
}

}  // namespace
}  // namespace tethered
