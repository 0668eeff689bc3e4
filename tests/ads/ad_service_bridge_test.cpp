// The advert bridge: start-up, showreward, the reward reaching AdManager, pause, lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_service_bridge.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "runtime/root/runtime_engine.h"
#include "shell/ad_manager.h"

namespace tethered {
namespace {

constexpr int kVideoFrames = 300;  // the local service's countdown at 60 Hz

// A start-up scene holding the persistent manager and the bridge, and a menu scene at build
// index 1 for the manager's CallMenu.
class BridgeTest : public ::testing::Test {
 protected:
  // The instance references are class-wide and outlive an engine, so they are cleared before and
  // after each test to keep one test's components out of the next.
  BridgeTest() {
    AdManager::_instance.reset();
    AdServiceBridge::_instance.reset();
    e.Get<Log>().SetEcho(false);
    e.RegisterScene(0, "Startup", [](Engine& en) {
      en.CreateObject("AdManager").AddComponent<AdManager>();
      // The key is set after AddComponent returns, which is early enough because the service
      // starts only once a frame is stepped.
      en.CreateObject("AdServiceBridge").AddComponent<AdServiceBridge>().appKey = "test-key";
    });
    e.RegisterScene(1, "MainMenu", [](Engine& en) { en.CreateObject("menu"); });
  }
  ~BridgeTest() override {
    AdManager::_instance.reset();
    AdServiceBridge::_instance.reset();
  }
  // Steps by a fixed sixtieth of a second, so 60 frames are one second of game time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  }
  // Booted, the menu up and an advert loaded.
  void Ready() {
    // 150 frames are 2.5 s, enough for the move to the menu and for an advert to load. A failed
    // ASSERT in here returns from this helper only, not from the test that called it.
    e.LoadSceneNow(0);
    Frames(150);
    ASSERT_EQ(e.ActiveScene().name, "MainMenu");
    ASSERT_TRUE(Adverts(e).IsRewardedAvailable());
  }
  std::vector<EventRecord> Events(const std::string& kind) {
    std::vector<EventRecord> out;
    for (auto& r : e.Get<EventLog>().Records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }
  // Keeps only the "what" of each advert record, in order, so a test can compare the whole
  // sequence at once.
  std::vector<std::string> AdvertEvents() {
    std::vector<std::string> out;
    for (auto& r : Events("advert")) out.push_back(r.String("what"));
    return out;
  }
  void WatchToTheEnd() { Frames(kVideoFrames); }

  RuntimeEngine e;
};

TEST_F(BridgeTest, StartsTheServiceOnceBeforeItsFirstFrame) {
  e.LoadSceneNow(0);
  // Loading the scene alone starts nothing; the first stepped frame brings up both the instance
  // and the service.
  EXPECT_FALSE(AdServiceBridge::_instance);
  EXPECT_FALSE(Adverts(e).Initialized());
  Frames(1);
  ASSERT_TRUE(AdServiceBridge::_instance);
  EXPECT_EQ(AdServiceBridge::_instance->gameObject().Name(), "AdServiceBridge");
  EXPECT_TRUE(Adverts(e).Initialized());
  EXPECT_TRUE(e.Get<Log>().Contains("integration ok"));
  Frames(1);
  EXPECT_TRUE(e.Get<Log>().Contains("advert service initialised"));  // the bridge heard it
}

TEST_F(BridgeTest, ShowrewardWithNothingAvailableShowsNothing) {
  e.LoadSceneNow(0);
  Frames(1);
  ASSERT_FALSE(Adverts(e).IsRewardedAvailable());
  AdServiceBridge::_instance->showreward();
  // Twice the countdown, so a card or a reward that came late would still be noticed.
  Frames(kVideoFrames * 2);
  EXPECT_EQ(e.FindIncludingInactive("AdvertCard"), nullptr);
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "unavailable"}));
  EXPECT_TRUE(e.Get<Log>().Contains("rewarded video not available"));
  EXPECT_EQ(Events("load").size(), 1u);  // only the start-up's own
}

TEST_F(BridgeTest, RewardWithRewardnum14ReturnsToTheMenuOneSecondLater) {
  Ready();
  // One load is on record before the reward, so a second one can only be the return to the menu.
  ASSERT_EQ(Events("load").size(), 1u);
  AdManager::Instance()->rewardnum = 14;
  AdServiceBridge::_instance->showreward();
  ASSERT_NE(e.Find("AdvertCard"), nullptr);
  WatchToTheEnd();
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "shown", "rewarded"}));
  EXPECT_TRUE(e.Get<Log>().Contains("rewarded: 1 Reward"));
  // The reload must be absent after 59 frames and present after the 60th, which pins the delay to
  // one second.
  Frames(59);
  EXPECT_EQ(Events("load").size(), 1u);
  Frames(1);
  auto loads = Events("load");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].String("name"), "MainMenu");
  // The card is still up over the reloaded menu, and still closes.
  Frames(1);
  EXPECT_EQ(Events("scene").back().String("name"), "MainMenu");
  GameObject* close = e.Find("AdvertClose");
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(e.Get<UISystem>().Tap(*close));
  Frames(1);
  EXPECT_EQ(e.FindIncludingInactive("AdvertCard"), nullptr);
}

TEST_F(BridgeTest, RewardWithRewardnum0ChangesNothing) {
  Ready();
  AdServiceBridge::_instance->showreward();
  WatchToTheEnd();
  // Two seconds, twice the delay seen with rewardnum 14, so a reload would have shown up by now.
  Frames(120);
  EXPECT_EQ(Events("load").size(), 1u);
  EXPECT_TRUE(e.Get<Log>().Contains("rewarded: 1 Reward"));
}

TEST_F(BridgeTest, EarlyCloseReachesNoReward) {
  Ready();
  AdManager::Instance()->rewardnum = 14;
  AdServiceBridge::_instance->showreward();
  // 150 of the 300 frames: the advert is closed halfway, before its reward is due.
  Frames(kVideoFrames / 2);
  ASSERT_TRUE(e.Get<UISystem>().Tap(*e.Find("AdvertClose")));
  // A full countdown more shows that closing ended the advert rather than hiding it while it ran
  // on.
  Frames(kVideoFrames);
  EXPECT_EQ(Events("load").size(), 1u);
  EXPECT_TRUE(e.Get<Log>().Contains("rewarded video closed"));
}

TEST_F(BridgeTest, PauseIsPassedOnAndHoldsTheAdvert) {
  Ready();
  AdServiceBridge::_instance->showreward();
  AdServiceBridge::_instance->OnApplicationPause(true);
  // 600 frames would finish the 300-frame countdown twice over, so "shown" as the last event means
  // the time did not count.
  Frames(kVideoFrames * 2);
  EXPECT_EQ(AdvertEvents().back(), "shown");
  AdServiceBridge::_instance->OnApplicationPause(false);
  WatchToTheEnd();
  EXPECT_EQ(AdvertEvents().back(), "rewarded");
}

TEST_F(BridgeTest, SurvivesSceneLoadsAndACopyStandsDown) {
  Ready();
  AdServiceBridge* first = AdServiceBridge::_instance.get();
  e.LoadScene(1);
  Frames(1);
  EXPECT_EQ(AdServiceBridge::_instance.get(), first);
  e.CreateObject("AnotherBridge").AddComponent<AdServiceBridge>().appKey = "other";
  Frames(2);
  EXPECT_EQ(AdServiceBridge::_instance.get(), first);
  // The object itself is still found; only its bridge component has been removed.
  EXPECT_EQ(e.FindIncludingInactive("AnotherBridge")->GetComponent<AdServiceBridge>(), nullptr);
  // Still one subscription: one log line per notification.
  AdServiceBridge::_instance->showreward();
  Frames(1);
  int opened = 0;
  for (auto& line : e.Get<Log>().Recent())
    opened += line.find("rewarded video opened") != line.npos;
  EXPECT_EQ(opened, 1);
}

TEST_F(BridgeTest, ABridgeTakenDownHearsNothingAndLeavesNoDanglingHandler) {
  Ready();
  AdServiceBridge::_instance->showreward();
  // Destroyed while the advert is on screen, so the service still has a reward to report after its
  // listener is gone.
  e.Destroy(AdServiceBridge::_instance->gameObject());
  EXPECT_FALSE(AdServiceBridge::_instance);
  WatchToTheEnd();
  EXPECT_EQ(AdvertEvents().back(), "rewarded");
  // The service recorded the reward, but the bridge's own log line for it must be missing.
  EXPECT_FALSE(e.Get<Log>().Contains("rewarded: 1"));
}

TEST_F(BridgeTest, MissingKeyLeavesAdvertsUnavailable) {
  e.RegisterScene(5, "NoKey", [](Engine& en) {
    en.CreateObject("AdManager").AddComponent<AdManager>();
    en.CreateObject("AdServiceBridge").AddComponent<AdServiceBridge>();
  });
  e.LoadSceneNow(5);
  // Twice the 150 frames that Ready needs with a key, so the advert is not merely late.
  Frames(300);
  EXPECT_TRUE(e.Get<Log>().Contains("no application key"));
  EXPECT_FALSE(Adverts(e).IsRewardedAvailable());
  AdServiceBridge::_instance->showreward();
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "unavailable"}));
}

}  // namespace
}  // namespace tethered
