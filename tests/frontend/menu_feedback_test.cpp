// What the menu tells the player: notes, sounds and sharing, driven through the real scene.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "frontend/notice.h"
#include "frontend/upgrade.h"
#include "platform/links.h"
#include "platform/share.h"
#include "shell/page_handler.h"
#include "tests/fixture/game_harness.h"

namespace tethered {
namespace {

class MenuFeedback : public ::testing::Test {
 protected:
  void SetUp() override { game.BootToMenu(); }
  // Sound slots played since the last call.
  std::vector<int> NewSounds() {
    auto all = game.Events("sound");
    std::vector<int> out;
    for (size_t i = seen; i < all.size(); ++i)
      if (const EventValue* v = all[i].Find("slot"))
        out.push_back(static_cast<int>(std::get<int64_t>(*v)));
    seen = all.size();
    return out;
  }
  Notice* notice() { return Notice::_instance.get(); }
  testing::GameHarness game;
  size_t seen = 0;
};

TEST_F(MenuFeedback, RateUsSoundsLikeEveryOtherButton) {
  game.Run(1.5);
  NewSounds();
  ASSERT_TRUE(game.Press("Store"));
  const std::vector<int> store = NewSounds();
  ASSERT_FALSE(store.empty());
  game.Run(1);
  ASSERT_TRUE(game.Press("StoreClose"));
  game.Run(1);
  NewSounds();
  ASSERT_TRUE(game.Press("RateUS"));
  EXPECT_EQ(NewSounds(), store);
  EXPECT_EQ(LinkRequests(game.engine()).size(), 1u);
}

TEST_F(MenuFeedback, ShareCopiesTheStoreAddressSaysSoAndUnlocks) {
  PageHandler::_instance->Open_Upgrade();
  game.Frames(1);
  Upgrade* up = Upgrade::_instance.live();
  ASSERT_NE(up, nullptr);
  up->NextClick();
  game.Run(0.9);
  ASSERT_EQ(up->carIndex, 1);
  ASSERT_NE(notice(), nullptr);
  EXPECT_FALSE(notice()->Showing());
  NewSounds();
  ASSERT_TRUE(game.Press("ShareClick"));
  EXPECT_EQ(NewSounds().size(), 1u);
  ASSERT_EQ(ShareRequests(game.engine()).size(), 1u);
  const std::string& shared = ShareRequests(game.engine())[0];
  EXPECT_TRUE(IsAcceptableLink(shared)) << shared;
  EXPECT_EQ(shared.rfind("https://", 0), 0u) << "a web address anyone can open: " << shared;
  EXPECT_TRUE(notice()->Showing());
  EXPECT_EQ(notice()->Current(), "Link copied");
  EXPECT_EQ(game.prefs().GetString("isShareDone"), "true");
  // The note goes away by itself.
  game.Run(notice()->showFor + 0.1);
  EXPECT_FALSE(notice()->Showing());
  EXPECT_FALSE(game.FindAny("NoticePanel")->ActiveInHierarchy());
}

TEST_F(MenuFeedback, ALinkThatCannotOpenIsToldOnScreen) {
  ASSERT_NE(notice(), nullptr);
  LinkFailed(game.engine()).Emit("https://example.com");
  EXPECT_TRUE(notice()->Showing());
  EXPECT_EQ(notice()->Current(), Notice::kLinkFailed);
  game.Frames(3);
  EXPECT_TRUE(game.FindAny("NoticePanel")->ActiveInHierarchy());
  EXPECT_GT(game.FindAny("NoticeText")->GetComponent<Text>()->CanvasAlpha(), 0);
}

}  // namespace
}  // namespace tethered
