// The local rewarded-advert service: loading, the card and its countdown, notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "runtime/ads/local_advert_service.h"
#include "runtime/root/runtime_engine.h"

namespace tethered {
namespace {

// Runs the local advert service through its whole cycle in frames of a fixed 1/60 s: Init starts a
// simulated load, ShowRewarded puts up a card, the countdown earns the reward, and closing the
// card starts the next load. Two records are compared. The listener's notifications gather in
// heard and arrive during later frames, while the engine's EventLog entries are already there when
// ShowRewarded returns. Tests therefore step at least one frame before reading heard, and count
// frames exactly to pin down the one on which something happens.
constexpr int kLoadFrames = 120;   // 2 s at 60 Hz
constexpr int kVideoFrames = 300;  // 5 s

class AdvertServiceTest : public ::testing::Test {
 protected:
  // The cast is unchecked: it relies on RuntimeEngine supplying a LocalAdvertService as its advert
  // service.
  AdvertServiceTest() : ads(static_cast<LocalAdvertService&>(Adverts(e))) {
    e.Get<Log>().SetEcho(false);
    AdvertListener l;
    // All the callbacks write to one list, so a single comparison checks both which notifications
    // came and their order.
    l.rewarded = [this](const AdPlacement& p) {
      heard.push_back("rewarded:" + p.placementName + ":" + std::to_string(p.rewardAmount));
    };
    l.opened = [this] { heard.push_back("opened"); };
    l.closed = [this] { heard.push_back("closed"); };
    l.started = [this] { heard.push_back("started"); };
    l.ended = [this] { heard.push_back("ended"); };
    l.clicked = [this](const AdPlacement&) { heard.push_back("clicked"); };
    l.availabilityChanged = [this](bool a) { heard.push_back(a ? "available" : "unavailable"); };
    l.showFailed = [this](const AdError&) { heard.push_back("failed"); };
    l.initCompleted = [this] { heard.push_back("init"); };
    ads.Subscribe(std::move(l));
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  }
  // Initialised and loaded, notifications so far forgotten.
  void Ready() {
    ads.Init("test-key");
    Frames(kLoadFrames);
    ASSERT_TRUE(ads.IsRewardedAvailable());
    heard.clear();
  }
  // Keeps the engine's log entries of kind "advert", in order; entries of other kinds would upset
  // the exact comparisons.
  std::vector<std::string> AdvertEvents() {
    std::vector<std::string> out;
    for (auto& r : e.Get<EventLog>().Records())
      if (r.kind == "advert") out.push_back(r.String("what"));
    return out;
  }
  std::string Countdown() {
    GameObject* o = e.Find("AdvertCountdown");
    return o ? o->GetComponent<Text>()->text : "<none>";
  }
  std::string CloseLabel() {
    GameObject* o = e.Find("AdvertCloseLabel");
    return o ? o->GetComponent<Text>()->text : "<none>";
  }
  // False when there is no close button as well as when the tap is not taken.
  bool TapClose() {
    GameObject* close = e.Find("AdvertClose");
    return close && e.Get<UISystem>().Tap(*close);
  }
  // Matches from the start of the entry, so "rewarded" counts "rewarded:DefaultRewarded:1" while
  // "available" would not count "unavailable".
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& h : heard) n += h.rfind(what, 0) == 0;
    return n;
  }

  // Must stay declared before ads, which is bound to a service obtained from this engine; members
  // are initialised in declaration order.
  RuntimeEngine e;
  LocalAdvertService& ads;
  std::vector<std::string> heard;
};

TEST_F(AdvertServiceTest, UnavailableUntilTheSimulatedLoadHasRun) {
  EXPECT_FALSE(ads.IsRewardedAvailable());
  ads.Init("test-key");
  EXPECT_TRUE(ads.Initialized());
  // Stops one frame short of the 2 s load, so the next single frame pins the moment at which the
  // advert becomes available.
  Frames(kLoadFrames - 1);
  EXPECT_FALSE(ads.IsRewardedAvailable());
  Frames(1);
  EXPECT_TRUE(ads.IsRewardedAvailable());
  EXPECT_EQ(heard, (std::vector<std::string>{"init", "available"}));
}

TEST_F(AdvertServiceTest, LoadRunsOnUnscaledTime) {
  e.SetTimeScale(0);
  ads.Init("test-key");
  Frames(kLoadFrames);
  EXPECT_TRUE(ads.IsRewardedAvailable());
}

TEST_F(AdvertServiceTest, MissingOrMalformedKeyWarnsAndStaysUnavailable) {
  const std::string secretLooking = "my secret key";  // a space: refused
  // Empty, containing a space, and 300 characters long. A refused key leaves the service
  // uninitialised, so each turn of the loop meets the same starting state and must add exactly one
  // warning.
  for (const std::string& key : {std::string(), secretLooking, std::string(300, 'k')}) {
    int warnings = e.Get<Log>().Count(LogLevel::Warning);
    ads.Init(key);
    EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), warnings + 1) << key;
    EXPECT_FALSE(ads.Initialized());
  }
  EXPECT_TRUE(e.Get<Log>().Contains("no application key"));
  EXPECT_FALSE(e.Get<Log>().Contains(secretLooking));  // never echoed
  // Ten seconds, five times the normal load, to show that no load was started by a refused key.
  Frames(600);
  EXPECT_FALSE(ads.IsRewardedAvailable());
  ads.ShowRewarded();
  EXPECT_EQ(ads.Card(), nullptr);
  // The log holds the refusal already, but the listener hears "failed" only after the next frame.
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "unavailable"}));
  Frames(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"failed"}));
}

TEST_F(AdvertServiceTest, SecondInitIsIgnored) {
  ads.Init("test-key");
  int warnings = e.Get<Log>().Count(LogLevel::Warning);
  ads.Init("other-key");
  EXPECT_EQ(e.Get<Log>().Count(LogLevel::Warning), warnings + 1);
  Frames(kLoadFrames);
  // Counted after frames have run, because a second notification would be queued and not yet
  // visible right after the call.
  EXPECT_EQ(Count("init"), 1);
}

// The game may be paused (time scale 0) while the player watches.
class AdvertCountdownTest : public AdvertServiceTest,
                            public ::testing::WithParamInterface<double> {};

// Runs at time scale 1 and 0 with identical expectations, so the countdown and the reload must
// both use unscaled time.
TEST_P(AdvertCountdownTest, RewardAfterTheCountdownThenCloseAndReload) {
  Ready();
  e.SetTimeScale(GetParam());
  ads.ShowRewarded();
  ASSERT_NE(ads.Card(), nullptr);
  EXPECT_EQ(ads.Card()->GetComponent<Canvas>()->sortOrder, LocalAdvertService::kCardSortOrder);
  EXPECT_FALSE(ads.IsRewardedAvailable());
  EXPECT_EQ(Countdown(), "Reward in 5");
  EXPECT_EQ(CloseLabel(), "X");
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "shown"}));

  Frames(60);
  EXPECT_EQ(Countdown(), "Reward in 4");
  // Brings the total to 299 frames. About 0.017 s is left and the label rounds up, so it reads 1
  // and never 0 before the reward.
  Frames(kVideoFrames - 61);
  EXPECT_EQ(Countdown(), "Reward in 1");
  EXPECT_EQ(Count("rewarded"), 0);
  Frames(1);
  // "ended" comes before the reward, and "unavailable" follows the opening because showing uses up
  // the loaded advert.
  EXPECT_EQ(heard, (std::vector<std::string>{"opened", "started", "unavailable", "ended",
                                             "rewarded:DefaultRewarded:1"}));
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "shown", "rewarded"}));
  EXPECT_EQ(CloseLabel(), "Close");
  EXPECT_FLOAT_EQ(e.Find("AdvertBar")->GetComponent<Image>()->fillAmount, 1.0f);

  Frames(120);  // the card waits for the player
  EXPECT_EQ(Count("rewarded"), 1);
  ASSERT_TRUE(TapClose());
  Frames(1);
  EXPECT_EQ(heard.back(), "closed");
  // Looks among inactive objects too, so a card that was merely hidden would be caught.
  EXPECT_EQ(e.FindIncludingInactive("AdvertCard"), nullptr);
  EXPECT_EQ(e.FindIncludingInactive("AdvertBar"), nullptr);

  // The next one loads by itself.
  Frames(kLoadFrames - 2);
  // The load counts from the tap: 1 frame for the close and 118 here make 119, one short of 120.
  EXPECT_FALSE(ads.IsRewardedAvailable());
  Frames(1);
  EXPECT_TRUE(ads.IsRewardedAvailable());
  EXPECT_EQ(heard.back(), "available");
}

INSTANTIATE_TEST_SUITE_P(TimeScales, AdvertCountdownTest, ::testing::Values(1.0, 0.0),
                         [](const auto& info) { return info.param > 0 ? "Running" : "Paused"; });

TEST_F(AdvertServiceTest, EarlyCloseEarnsNothing) {
  Ready();
  ads.ShowRewarded();
  // Closes on the last frame before the reward is due, the tightest case for earning nothing.
  Frames(kVideoFrames - 1);
  ASSERT_TRUE(TapClose());
  // Long enough for the old countdown to have finished, had it survived, and for the 120 frame
  // reload to complete.
  Frames(kVideoFrames);
  EXPECT_EQ(Count("rewarded"), 0);
  EXPECT_EQ(Count("ended"), 0);
  EXPECT_EQ(Count("closed"), 1);
  EXPECT_EQ(AdvertEvents(), (std::vector<std::string>{"requested", "shown"}));
  EXPECT_EQ(ads.Card(), nullptr);
  EXPECT_TRUE(ads.IsRewardedAvailable());  // reloaded meanwhile
}

TEST_F(AdvertServiceTest, ATouchOnTheCloseButtonClosesAndTheOverlayTakesTheRest) {
  // A game button behind the card must not see touches while the card is up.
  GameObject& game = e.CreateObject("GameCanvas");
  game.AddComponent<Canvas>().sortOrder = 100;
  GameObject& behind = e.CreateObject("Behind", &game);
  behind.AddComponent<UIRect>().size = kReferenceResolution;
  behind.AddComponent<Image>();
  int behindClicks = 0;
  behind.AddComponent<Button>().AddListener([&] { ++behindClicks; });
  Ready();
  ads.ShowRewarded();
  Frames(1);
  auto tap = [&](Vec2 at) {
    // Both phases are injected before any frame runs, so a touch that begins and ends within one
    // frame must still count as a tap.
    e.Get<UISystem>().InjectTouch(1, at, TouchPhase::Began);
    e.Get<UISystem>().InjectTouch(1, at, TouchPhase::Ended);
    Frames(2);
  };
  tap({40, 40});  // a corner: overlay only
  EXPECT_EQ(behindClicks, 0);
  EXPECT_NE(ads.Card(), nullptr);
  // Read while the card is up, since the button and its rectangle go away with it.
  Rect close = e.Get<UISystem>().ScreenRect(*e.Find("AdvertClose"));
  tap({close.x + close.w / 2, close.y + close.h / 2});
  EXPECT_EQ(ads.Card(), nullptr);
  EXPECT_EQ(Count("closed"), 1);
  EXPECT_EQ(behindClicks, 0);
  // The same corner now reaches the game button, which proves that the earlier zero came from the
  // overlay and not from a badly placed button.
  tap({40, 40});
  EXPECT_EQ(behindClicks, 1);
}

TEST_F(AdvertServiceTest, NotificationsArriveDuringFramesNotInsideTheCall) {
  ads.Init("test-key");
  // Init queues its notification too; nothing is delivered until a frame runs.
  EXPECT_TRUE(heard.empty());
  Frames(kLoadFrames);
  heard.clear();
  // Taken before the call, so delivery on frameAtCall + 1 means the very next frame, neither
  // inside the call nor later.
  uint64_t frameAtCall = e.time().frameCount;
  std::vector<uint64_t> frames;
  AdvertListener l;
  l.opened = [&] { frames.push_back(e.time().frameCount); };
  ads.Subscribe(std::move(l));
  ads.ShowRewarded();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(frames.empty());
  Frames(1);
  EXPECT_EQ(frames, (std::vector<uint64_t>{frameAtCall + 1}));
  EXPECT_EQ(heard, (std::vector<std::string>{"opened", "started", "unavailable"}));
}

TEST_F(AdvertServiceTest, ShowingTwiceFailsTheSecond) {
  Ready();
  ads.ShowRewarded();
  ads.ShowRewarded();
  Frames(1);
  EXPECT_EQ(Count("failed"), 1);
  EXPECT_EQ(AdvertEvents(),
            (std::vector<std::string>{"requested", "shown", "requested", "unavailable"}));
  int cards = 0;
  // Destroyed objects may still be in the list, so they are left out; a second live card would
  // make the count 2.
  for (auto& o : e.Objects()) cards += !o->IsDestroyed() && o->Name() == "AdvertCard";
  EXPECT_EQ(cards, 1);
}

TEST_F(AdvertServiceTest, PauseHoldsTheCountdownAndTheLoad) {
  ads.Init("test-key");
  ads.OnApplicationPause(true);
  // Three load times pass while paused and none of it counts: the full 120 frames are still needed
  // after resuming.
  Frames(kLoadFrames * 3);
  EXPECT_FALSE(ads.IsRewardedAvailable());
  ads.OnApplicationPause(false);
  Frames(kLoadFrames);
  ASSERT_TRUE(ads.IsRewardedAvailable());
  ads.ShowRewarded();
  // 100 frames leave 3.33 s, shown as 4. The 600 paused frames must not change that, and 199 + 1
  // more complete the 300.
  Frames(100);
  ads.OnApplicationPause(true);
  Frames(kVideoFrames * 2);
  EXPECT_EQ(Count("rewarded"), 0);
  EXPECT_EQ(Countdown(), "Reward in 4");
  ads.OnApplicationPause(false);
  Frames(kVideoFrames - 101);
  EXPECT_EQ(Count("rewarded"), 0);
  Frames(1);
  EXPECT_EQ(Count("rewarded"), 1);
}

TEST_F(AdvertServiceTest, CardSurvivesSceneLoadsAndCountsOn) {
  e.RegisterScene(1, "One", [](Engine& en) { en.CreateObject("one"); });
  e.RegisterScene(2, "Two", [](Engine& en) { en.CreateObject("two"); });
  e.LoadSceneNow(1);
  Ready();
  ads.ShowRewarded();
  Frames(60);
  e.LoadScene(2);
  Frames(1);
  ASSERT_EQ(e.ActiveScene().name, "Two");
  // Shows that the load really cleared the old scene, so the card's survival means something.
  EXPECT_EQ(e.FindIncludingInactive("one"), nullptr);
  ASSERT_NE(ads.Card(), nullptr);
  // 60 + 1 + 239 makes exactly 300, so the frame in which the scene changed counts towards the
  // video as well.
  Frames(kVideoFrames - 61);
  EXPECT_EQ(Count("rewarded"), 1);
  EXPECT_TRUE(TapClose());
}

TEST_F(AdvertServiceTest, CardTakenDownFromOutsideEndsTheAdvertWithoutReward) {
  Ready();
  ads.ShowRewarded();
  Frames(10);
  // Bypasses the close button. The service has to notice the loss itself, report "closed" once and
  // start the next load.
  e.Destroy(*ads.Card());
  Frames(1);
  EXPECT_FALSE(ads.Showing());
  EXPECT_EQ(Count("closed"), 1);
  Frames(kVideoFrames);
  EXPECT_EQ(Count("rewarded"), 0);
  EXPECT_TRUE(ads.IsRewardedAvailable());
}

TEST_F(AdvertServiceTest, TappingTheVideoReportsAClick) {
  Ready();
  ads.ShowRewarded();
  ASSERT_TRUE(e.Get<UISystem>().Tap(*e.Find("AdvertPanel")));
  Frames(1);
  EXPECT_EQ(Count("clicked"), 1);
  EXPECT_TRUE(ads.Showing());
}

TEST_F(AdvertServiceTest, AListenerRemovedDuringADeliveryHearsNothingMore) {
  int otherHeard = 0;
  int otherId = 0;
  AdvertListener first;
  // Captures otherId by reference because the id is not known until the second listener subscribes
  // below. Subscribing this one first makes it run first, so the removal falls in the middle of
  // the delivery.
  first.initCompleted = [&] { ads.Unsubscribe(otherId); };
  ads.Subscribe(std::move(first));
  AdvertListener other;
  other.initCompleted = [&] { ++otherHeard; };
  otherId = ads.Subscribe(std::move(other));
  ads.Init("test-key");
  Frames(1);
  EXPECT_EQ(otherHeard, 0);
  // The fixture's own listener still hears it, so the removal did not cut the delivery short for
  // the others.
  EXPECT_EQ(Count("init"), 1);
}

TEST_F(AdvertServiceTest, TheCardIsModal) {
  // A game button filling the screen behind the card.
  GameObject& canvas = e.CreateObject("GameCanvas");
  canvas.AddComponent<Canvas>();
  GameObject& behind = e.CreateObject("Behind", &canvas);
  behind.AddComponent<Image>();
  int clicks = 0;
  behind.AddComponent<Button>().AddListener([&] { ++clicks; });
  Ready();
  ads.ShowRewarded();
  Frames(1);
  const Vec2 screen = e.Get<UISystem>().ScreenSize();
  // A hit may land on a child of the card, so this climbs the parents; reaching the card at any
  // level counts.
  auto onCard = [&](Vec2 p) {
    for (GameObject* o = e.Get<UISystem>().HitTest(p); o; o = o->Parent())
      if (o == ads.Card()) return true;
    return false;
  };
  for (Vec2 p : {Vec2{2, 2}, Vec2{screen.x - 2, 2}, Vec2{2, screen.y - 2},
                 Vec2{screen.x / 2, screen.y / 2}, Vec2{screen.x - 2, screen.y / 2}})
    EXPECT_TRUE(onCard(p)) << p.x << "," << p.y;
  // One tap on the bare overlay and one on the video. Began and Ended fall in separate frames, so
  // the card must hold the touch from one frame to the next.
  for (Vec2 p : {Vec2{5, 5}, Vec2{screen.x / 2, screen.y / 2}}) {
    e.Get<UISystem>().InjectTouch(0, p, TouchPhase::Began);
    Frames(1);
    e.Get<UISystem>().InjectTouch(0, p, TouchPhase::Ended);
    Frames(1);
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(Count("clicked"), 1);  // the tap in the middle was the card's
}

}  // namespace
}  // namespace tethered
