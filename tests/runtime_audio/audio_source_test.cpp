// Sources on scene objects, over the null device.
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "runtime/audio/null_device.h"
#include "runtime/root/runtime_engine.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

class SourceTest : public ::testing::Test {
 protected:
  SourceTest() {
    auto d = std::make_unique<audio::NullAudioDevice>();
    device = d.get();
    Engine::Services s;
    s.audio = std::make_unique<AudioSystem>(std::move(d));
    engine = std::make_unique<RuntimeEngine>(std::move(s));
    engine->log().SetEcho(false);
    source = &engine->CreateObject("speaker").AddComponent<AudioSource>();
  }
  void Run(double seconds) { engine->RunFor(seconds); }
  audio::NullAudioDevice* device = nullptr;
  std::unique_ptr<Engine> engine;
  AudioSource* source = nullptr;
};

TEST_F(SourceTest, PlayRestartsAndStopsAtTheClipsEnd) {
  source->clip = testing::SilentClip("beep", 0.5);
  source->Play();
  Run(0.25);
  source->Play();  // from the start again
  EXPECT_TRUE(source->IsPlaying());
  Run(0.45);
  EXPECT_TRUE(source->IsPlaying());
  Run(0.1);
  EXPECT_FALSE(source->IsPlaying());
  ASSERT_EQ(device->History().size(), 2u);
  EXPECT_EQ(device->History()[0].end, audio::PlayEnd::kReplaced);
  EXPECT_EQ(device->History()[1].end, audio::PlayEnd::kFinished);
}

TEST_F(SourceTest, OneShotsSoundOnTopAndStopSilencesAll) {
  source->clip = testing::SilentClip("loop", 1.0);
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(testing::SilentClip("a", 0.3));
  source->PlayOneShot(testing::SilentClip("b", 0.3), 0.5f);
  EXPECT_EQ(device->PlayingCount(), 3);
  Run(2.0);
  EXPECT_EQ(device->PlayingCount(), 1);  // the loop goes on, the one-shots are done
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SourceTest, SwitchingOffSilencesAndSwitchingOnPlaysWhenAsked) {
  source->clip = testing::SilentClip("press", 0.4);
  source->playOnEnable = true;
  source->SetEnabled(false);
  source->Play();  // a switched-off source makes no sound
  EXPECT_FALSE(source->IsPlaying());
  source->SetEnabled(true);
  EXPECT_TRUE(source->IsPlaying());
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SourceTest, PauseHoldsTheOffsetAndMuteAndVolumeReachTheDevice) {
  source->clip = testing::SilentClip("song", 2.0);
  source->Play();
  Run(0.5);
  source->Pause();
  EXPECT_TRUE(source->Paused());
  Run(1.0);
  source->UnPause();
  Run(1.2);
  EXPECT_TRUE(source->IsPlaying());  // 1.7 s of a 2 s clip heard so far
  source->SetVolume(0.3f);
  source->SetMute(true);
  const auto* voice = device->State(device->History().back().voice);
  ASSERT_NE(voice, nullptr);
  EXPECT_FLOAT_EQ(voice->gain, 0.0f);
  source->SetMute(false);
  EXPECT_FLOAT_EQ(device->State(device->History().back().voice)->gain, 0.3f);
  engine->audio().SetListenerVolume(0.25f);
  EXPECT_FLOAT_EQ(device->ListenerGain(), 0.25f);
}

TEST_F(SourceTest, MissingSoundFileGivesNullAndAWarning) {
  EXPECT_EQ(engine->audio().LoadClip("no-such-sound.wav", &engine->log()), nullptr);
  EXPECT_EQ(engine->log().Count(LogLevel::Warning), 1);
  source->clip = nullptr;
  source->Play();  // nothing to play, nothing breaks
  EXPECT_FALSE(source->IsPlaying());
}

}  // namespace
}  // namespace tethered
