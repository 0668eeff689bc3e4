// The menu by keyboard: the focus moves by arrows among reachable buttons, Enter presses, and
// the back action on the main menu asks before quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/key_focus.h"
#include "frontend/quit_prompt.h"
#include "platform/application.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

TEST(PickFocus, FollowsRowsAndColumns) {
  //   0 (top left)          1 (top right)
  //            2 (middle)
  //   3 (bottom left)  4 (bottom middle)  5 (bottom right)
  const std::vector<Rect> r = {{0, 900, 200, 100}, {1700, 900, 200, 100}, {800, 500, 200, 100},
                               {0, 100, 200, 100}, {860, 100, 200, 100},  {1700, 100, 200, 100}};
  struct Case {
    int from;
    FocusMove move;
    int want;
  };
  const Case cases[] = {
      {-1, FocusMove::Right, 2},  // nothing yet: the one nearest the middle
      {4, FocusMove::Left, 3},   {4, FocusMove::Right, 5},
      {4, FocusMove::Up, 2},     {2, FocusMove::Up, 0},  // the nearer of the two above
      {3, FocusMove::Up, 0},     // straight up the column, not across to the middle
      {5, FocusMove::Down, -1},  // nothing below
      {0, FocusMove::Left, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(static_cast<int>(c.move)));
    EXPECT_EQ(PickFocus(r, c.from, c.move, {960, 540}), c.want);
  }
  EXPECT_EQ(PickFocus({}, -1, FocusMove::Up, {960, 540}), -1);
}

class MenuKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    game.BootToMenu();
    game.Run(1.5);  // the buttons have popped in
  }
  std::string FocusedName() {
    GameObject* f = KeyFocus::_instance ? KeyFocus::_instance->Focused() : nullptr;
    return f ? f->Name() : "";
  }
  std::vector<std::string> ReachableNames() {
    std::vector<std::string> out;
    for (GameObject* o : KeyFocus::_instance->Reachable()) out.push_back(o->Name());
    std::sort(out.begin(), out.end());
    return out;
  }
  bool Shown(const char* name) {
    GameObject* o = game.FindAny(name);
    return o && o->ActiveInHierarchy();
  }
  testing::GameHarness game;
};

TEST_F(MenuKeys, ArrowsMoveAVisibleFocusAndEnterPresses) {
  Engine& e = game.engine();
  ASSERT_TRUE(KeyFocus::Move(e, FocusMove::Up));
  EXPECT_EQ(FocusedName(), "Play");
  game.Frames(1);
  GameObject* ring = game.FindAny("FocusRing");
  ASSERT_TRUE(ring && ring->ActiveInHierarchy());
  // The highlight surrounds the focused button.
  const Rect around = e.Get<UISystem>().ScreenRect(*ring),
             play = e.Get<UISystem>().ScreenRect(*game.Find("Play"));
  EXPECT_LT(around.x, play.x);
  EXPECT_GT(around.x + around.w, play.x + play.w);
  KeyFocus::Move(e, FocusMove::Right);
  EXPECT_EQ(FocusedName(), "PlayClick");
  KeyFocus::Move(e, FocusMove::Left);
  EXPECT_EQ(FocusedName(), "Play");
  KeyFocus::Move(e, FocusMove::Left);
  EXPECT_EQ(FocusedName(), "MoreGames");
  KeyFocus::Move(e, FocusMove::Right);
  EXPECT_EQ(FocusedName(), "Play");
  ASSERT_TRUE(KeyFocus::Press(e));
  game.Run(1.2);
  EXPECT_TRUE(Shown("upgradePage"));
  EXPECT_EQ(FocusedName(), "");  // its button went with its page
  game.Frames(1);
  EXPECT_FALSE(ring->ActiveInHierarchy());
}

TEST_F(MenuKeys, NothingBehindAPopupTakesTheFocus) {
  ASSERT_TRUE(game.Press("Store"));
  game.Run(1.2);
  ASSERT_TRUE(Shown("storePage"));
  EXPECT_EQ(ReachableNames(), (std::vector<std::string>{"StoreClose", "WatchVideo200"}));
  for (FocusMove m : {FocusMove::Up, FocusMove::Left, FocusMove::Down, FocusMove::Right}) {
    KeyFocus::Move(game.engine(), m);
    EXPECT_TRUE(FocusedName() == "StoreClose" || FocusedName() == "WatchVideo200") << FocusedName();
  }
}

TEST_F(MenuKeys, BackOnTheMainMenuAsksBeforeQuitting) {
  Engine& e = game.engine();
  EXPECT_EQ(BackOrAskToQuit(e), "QuitPrompt");
  game.Run(0.6);
  ASSERT_TRUE(Shown("quitPage"));
  // Modal: only its own answers can be reached.
  EXPECT_EQ(ReachableNames(), (std::vector<std::string>{"QuitNo", "QuitYes"}));
  EXPECT_FALSE(QuitRequested(e));
  EXPECT_EQ(BackOrAskToQuit(e), "QuitNo");  // back again: the question goes away
  EXPECT_FALSE(Shown("quitPage"));
  EXPECT_FALSE(QuitRequested(e));
  EXPECT_EQ(BackOrAskToQuit(e), "QuitPrompt");
  game.Run(0.6);
  ASSERT_TRUE(game.Press("QuitYes"));
  EXPECT_TRUE(QuitRequested(e));
}

TEST_F(MenuKeys, BackElsewhereLeavesThePageAndNeverAsks) {
  ASSERT_TRUE(game.Press("Play"));
  game.Run(1.2);
  EXPECT_EQ(BackOrAskToQuit(game.engine()), "Back");
  EXPECT_FALSE(Shown("quitPage"));
  ASSERT_TRUE(game.Press("Store"));
  game.Run(1.2);
  EXPECT_EQ(BackOrAskToQuit(game.engine()), "StoreClose");
  EXPECT_FALSE(Shown("quitPage"));
}

}  // namespace
}  // namespace tethered
