// Captions in the real menu drawn at their element's scale: popping in, breathing, growing in.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "runtime/ui/ui_system_impl.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

class MenuText : public ::testing::Test {
 protected:
  // The pixel scale of the element at a path of names from a named object; -1 when missing.
  float ScaleOf(const char* root, std::initializer_list<const char*> path) {
    GameObject* o = game.FindAny(root);
    for (const char* name : path) o = o ? o->FindChild(name) : nullptr;
    return o ? static_cast<UISystemImpl&>(game.engine().ui()).PixelScale(*o) : -1;
  }
  testing::GameHarness game;
};

TEST_F(MenuText, PlayCaptionPopsInWithItsButtonThenBreathes) {
  game.BootToMenu();
  const float canvas = game.engine().ui().Scale();
  float first = ScaleOf("Play", {"Caption"});
  ASSERT_GE(first, 0);
  EXPECT_LT(first, 0.5f * canvas);  // the button starts popping in from nothing
  game.Run(1.5);
  float lo = 1e9f, hi = 0;
  for (int i = 0; i < 90; ++i) {
    game.Frames(1);
    const float s = ScaleOf("Play", {"Caption"});
    lo = std::min(lo, s), hi = std::max(hi, s);
  }
  EXPECT_GE(lo, 0.99f * canvas);
  EXPECT_GT(hi, 1.06f * canvas);  // breathing up to 1.08
  EXPECT_LT(hi, 1.09f * canvas);
}

TEST_F(MenuText, PopupTextGrowsInWithItsPanel) {
  game.BootToMenu();
  game.Run(1.5);
  ASSERT_TRUE(game.Press("Store"));
  GameObject* store = game.FindAny("storePage");
  ASSERT_NE(store, nullptr);
  for (int i = 0; i < 120 && !store->ActiveInHierarchy(); ++i) game.Frames(1);
  ASSERT_TRUE(store->ActiveInHierarchy());
  const float canvas = game.engine().ui().Scale();
  game.Frames(2);
  const float early = ScaleOf("storePage", {"Panel", "Heading"});
  EXPECT_GT(early, 0.01f * canvas);
  EXPECT_LT(early, 0.6f * canvas);
  game.Run(1);
  EXPECT_NEAR(ScaleOf("storePage", {"Panel", "Heading"}), canvas, 1e-4f);
}

}  // namespace
}  // namespace tethered
