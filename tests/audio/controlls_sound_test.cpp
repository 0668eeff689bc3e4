// The driving controls' press sound and its reverse-gear guard.
#include <gtest/gtest.h>

#include "audio/controlls_sound.h"
#include "level/game_manager.h"
#include "platform/ui.h"
#include "runtime/audio/null_device.h"
#include "runtime/root/runtime_engine.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

// Builds one press control and its guard object by hand in a bare engine, sends pointer events
// straight to the control, and judges the result by the source's state and by the null device's
// record of plays.
class ControllsSoundTest : public ::testing::Test {
 protected:
  ControllsSoundTest() {
    e.Get<Log>().SetEcho(false);
    // Hidden, so the level set-up does not run; the control reads the gear through the
    // class-wide instance.
    GameObject& gmObject = e.CreateObject("GameManager");
    gmObject.SetActive(false);
    gm = &gmObject.AddComponent<GameManager>();
    gm->engine().Provide(gm->refAs<GameManager>());
    guard = &e.CreateObject("GasAccel");
    GameObject& control = e.CreateObject("BrakePedal");
    source = &control.AddComponent<AudioSource>();
    // Enabling a source set up like this can start it without a Play call. It is disabled before
    // the first step, so set-up leaves the play history empty, and a double start on a press would
    // break the count of three plays below.
    source->playOnEnable = true;
    source->SetEnabled(false);
    sound = &control.AddComponent<ControllsSound>();
    sound->mySound = source->refAs<AudioSource>();
    sound->myClip = testing::SilentClip("press", 0.5);
    source->clip = sound->myClip;  // the scene gives the source its clip too
    e.Step();
  }
  // The instance is class-wide and outlives the fixture, so it is cleared here, while the engine
  // member still exists, to keep the next test from seeing this one's manager.
  ~ControllsSoundTest() override { GameManager::_instance.reset(); }
  auto& Device() { return static_cast<audio::NullAudioDevice&>(e.Get<AudioSystem>().device()); }
  void Down() { sound->OnPointerDown({}); }
  void Up() { sound->OnPointerUp({}); }

  // Owns the objects that the raw pointers below refer to.
  RuntimeEngine e;
  GameManager* gm = nullptr;
  GameObject* guard = nullptr;
  AudioSource* source = nullptr;
  ControllsSound* sound = nullptr;
};

TEST_F(ControllsSoundTest, GuardedPressInReverseReleasedWithinTwoSecondsSoundsNothing) {
  gm->isReverse = true;
  Down();
  e.RunFor(1.9);
  Up();
  // 1.9 + 1 = 2.9 seconds since the press, so a wait that outlived the release would have sounded
  // by now.
  e.RunFor(1);
  EXPECT_TRUE(Device().History().empty());
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(ControllsSoundTest, GuardedPressInReverseHeldPastTwoSecondsLoopsUntilRelease) {
  gm->isReverse = true;
  Down();
  e.RunFor(1.9);
  EXPECT_FALSE(source->IsPlaying());
  e.RunFor(0.2);
  ASSERT_TRUE(source->IsPlaying());
  EXPECT_TRUE(source->Loop());
  e.RunFor(3);  // far past the clip's half second
  EXPECT_TRUE(source->IsPlaying());
  Up();
  EXPECT_FALSE(source->IsPlaying());
  e.RunFor(3);
  EXPECT_FALSE(source->IsPlaying());  // nothing left pending
}

TEST_F(ControllsSoundTest, ReverseWaitRunsOnGameTime) {
  gm->isReverse = true;
  Down();
  e.SetTimeScale(0);
  e.RunFor(5);
  EXPECT_FALSE(source->IsPlaying());
  e.SetTimeScale(1);
  // The five seconds at scale zero count for nothing: the whole two-second wait is still to run,
  // with 0.05 to spare.
  e.RunFor(2.05);
  EXPECT_TRUE(source->IsPlaying());
}

TEST_F(ControllsSoundTest, ForwardPressesPlayOnceFromTheStartEachTime) {
  for (int i = 0; i < 3; ++i) {
    Down();
    ASSERT_TRUE(source->IsPlaying()) << i;
    EXPECT_FALSE(source->Loop());
    // Shorter than the half-second clip, so it is the release that stops the sound, not the clip's
    // end.
    e.RunFor(0.2);
    Up();
    EXPECT_FALSE(source->IsPlaying());
  }
  const auto& plays = Device().History();
  ASSERT_EQ(plays.size(), 3u);
  for (const auto& p : plays) {
    EXPECT_EQ(p.clip, "press");
    EXPECT_FALSE(p.loop);
  }
  // Held longer than the clip, it plays once and stops.
  Down();
  e.RunFor(1);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(ControllsSoundTest, WithoutTheGuardObjectReverseSoundsAtOnce) {
  guard->SetActive(false);
  gm->isReverse = true;
  Down();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FALSE(source->Loop());
}

TEST_F(ControllsSoundTest, LoopAfterAReleaseInReverseStopsWhenTheNextForwardPressStarts) {
  gm->isReverse = true;
  Down();
  e.RunFor(2.1);
  Up();
  gm->isReverse = false;
  Down();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FALSE(source->Loop());
  // Twice the clip's length: a loop setting carried over from the reverse press would still be
  // sounding.
  e.RunFor(1);
  EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
}  // namespace tethered
