// Sources on scene objects, over the null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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
    engine->Get<Log>().SetEcho(false);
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
  engine->Get<AudioSystem>().SetListenerVolume(0.25f);
  EXPECT_FLOAT_EQ(device->ListenerGain(), 0.25f);
}

TEST_F(SourceTest, MissingSoundFileGivesNullAndAWarning) {
  EXPECT_EQ(engine->Get<AudioSystem>().LoadClip("no-such-sound.wav", &engine->Get<Log>()), nullptr);
  EXPECT_EQ(engine->Get<Log>().Count(LogLevel::Warning), 1);
  source->clip = nullptr;
  source->Play();  // nothing to play, nothing breaks
  EXPECT_FALSE(source->IsPlaying());
}

// Music is megabytes a track: once a scene has gone, a clip only the cache holds is let go, unless
// it still sounds (a persistent source's one-shot); what the new scene holds stays loaded.
TEST_F(SourceTest, SceneLoadsLetGoOfClipsNothingHoldsOrSounds) {
  AudioSystem& audio = engine->Get<AudioSystem>();
  engine->DontDestroyOnLoad(source->gameObject());
  auto music = [&](Engine& e, const char* file) {
    auto& s = e.CreateObject("music").AddComponent<AudioSource>();
    s.playOnEnable = true;
    s.clip = audio.LoadClip(file);
  };
  engine->RegisterScene(0, "Menu", [&](Engine& e) {
    music(e, "menu_music.ogg");
    audio.LoadClip("click.wav");  // loaded and not kept
  });
  engine->RegisterScene(1, "Level", [&](Engine& e) { music(e, "level_music_sky.ogg"); });
  // A scene load happens at the end of a frame; the clips go at the end of the next.
  auto load = [&](int scene) {
    engine->LoadScene(scene);
    engine->Step();
    engine->Step();
  };
  engine->LoadSceneNow(0);
  const ClipRef kept = audio.LoadClip("savepoint.wav");  // held from outside the scenes
  source->PlayOneShot(audio.LoadClip("complete.wav"));
  EXPECT_EQ(audio.CachedClips(), 4u);
  engine->Step();
  EXPECT_EQ(audio.CachedClips(), 3u) << "the click nobody kept";
  EXPECT_EQ(device->BufferCount(), 2u);  // the menu's music and the one-shot sound

  load(1);
  EXPECT_EQ(audio.CachedClips(), 3u);  // the level's music, the held clip, the one-shot
  EXPECT_EQ(device->BufferCount(), 2u) << "the menu's music is let go";
  EXPECT_EQ(audio.LoadClip("savepoint.wav"), kept);
  EXPECT_TRUE(source->IsPlaying()) << "a sounding clip is not cut";

  Run(2);  // the one-shot ends
  load(0);
  EXPECT_EQ(audio.CachedClips(), 2u);  // the menu's music, read afresh, and the held clip
  EXPECT_EQ(device->BufferCount(), 1u);
  auto* menu = engine->Find("music")->GetComponent<AudioSource>();
  EXPECT_TRUE(menu->IsPlaying());
  EXPECT_EQ(device->History().back().clip, "menu_music");
}

// Ten sources starting one clip in one frame, as the chain's links do when they land together.
TEST_F(SourceTest, StartsOfOneClipInAFrameShareOneFullVolumeAndAreFewVoices) {
  ClipRef knock = testing::SilentClip("knock", 0.4);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 10; ++i)
    sources.push_back(&engine->CreateObject("link").AddComponent<AudioSource>());
  int started = 0;
  for (AudioSource* s : sources) started += s->PlayOneShot(knock, 0.7f);
  const int limit = engine->Get<AudioSystem>().VoicesPerClip();
  EXPECT_GE(started, 1);
  EXPECT_LE(started, limit);
  float sum = 0, loudest = 0;
  int full = 0;
  for (const auto& r : device->History()) {
    sum += r.gain;
    loudest = std::max(loudest, r.gain);
    full += r.gain >= 0.999f;
  }
  // Together no louder than one knock at full volume: the burst cannot clip where one cannot.
  EXPECT_LE(sum, 1.0f + 1e-5f);
  EXPECT_FLOAT_EQ(loudest, 0.7f);  // the first is heard as asked
  EXPECT_LE(full, 1);
  EXPECT_EQ(engine->Get<AudioSystem>().VoicesOf(*knock), started);

  // Another clip in the same frame has its own share.
  EXPECT_TRUE(source->PlayOneShot(testing::SilentClip("other", 0.4)));

  // The next frame starts afresh, but only while voices of the clip are left.
  Run(1.0 / 60);
  int more = 0;
  for (AudioSource* s : sources) more += s->PlayOneShot(knock, 0.2f);
  EXPECT_EQ(started + more, limit);
  EXPECT_EQ(engine->Get<AudioSystem>().VoicesOf(*knock), limit);
  // Once they have ended the clip has all its voices again.
  Run(0.5);
  EXPECT_EQ(engine->Get<AudioSystem>().VoicesOf(*knock), 0);
  EXPECT_TRUE(sources[0]->PlayOneShot(knock, 1.0f));
}

TEST_F(SourceTest, TwoFullStartsInOneFrameSoundOnce) {
  ClipRef click = testing::SilentClip("click", 0.1);
  auto& other = engine->CreateObject("other").AddComponent<AudioSource>();
  EXPECT_TRUE(source->PlayOneShot(click));
  EXPECT_FALSE(other.PlayOneShot(click));  // nothing of the frame's share is left
  EXPECT_EQ(device->PlayingCount(), 1);
  // A restart of a source's own clip replaces it, so it does not count against itself.
  source->clip = click;
  Run(1.0 / 60);
  EXPECT_TRUE(source->Play());
  Run(1.0 / 60);
  EXPECT_TRUE(source->Play());
  // A muted start is let through: it takes nothing from the share.
  other.SetMute(true);
  EXPECT_TRUE(other.PlayOneShot(click));
}

TEST_F(SourceTest, PitchAndPanReachEveryVoiceAndPitchPlaysFaster) {
  source->clip = testing::SilentClip("tone", 1.0);
  source->SetPitch(2);
  source->SetPan(-0.5f);
  ASSERT_TRUE(source->Play());
  const audio::VoiceState* v = device->State(device->History()[0].voice);
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->pitch, 2);
  EXPECT_FLOAT_EQ(v->pan, -0.5f);
  source->SetPitch(100);  // kept within what a device plays
  EXPECT_FLOAT_EQ(source->Pitch(), audio::kMaxPitch);
  source->SetPitch(2);
  source->SetPan(3);
  EXPECT_FLOAT_EQ(v->pan, 1);
  Run(0.4);
  EXPECT_TRUE(source->IsPlaying());
  Run(0.15);  // a one-second clip at double speed is over after half a second
  EXPECT_FALSE(source->IsPlaying());
}

TEST_F(SourceTest, SourcesThatPauseWithTimeHoldAtTimeScaleZero) {
  source->clip = testing::SilentClip("loop", 1.0);
  source->SetLoop(true);
  source->SetPausesWithTime(true);
  auto& ui = engine->CreateObject("button").AddComponent<AudioSource>();
  ASSERT_TRUE(source->Play());
  engine->SetTimeScale(0);
  Run(1.0 / 60);
  EXPECT_FALSE(source->IsPlaying());
  // Started while time stands still: held too; an interface sound still plays.
  EXPECT_TRUE(source->PlayOneShot(testing::SilentClip("knock", 0.3)));
  ui.PlayOneShot(testing::SilentClip("click", 0.3));
  Run(1.0 / 60);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_TRUE(ui.IsPlaying());
  Run(1.0);  // held voices do not run on
  engine->SetTimeScale(1);
  Run(1.0 / 60);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_EQ(device->PlayingCount(), 2);  // the loop and the held knock, not the click
  // Taken off the list while held, a source sounds again.
  engine->SetTimeScale(0);
  Run(1.0 / 60);
  source->SetPausesWithTime(false);
  EXPECT_TRUE(source->IsPlaying());
}

}  // namespace
}  // namespace tethered
