// The music player, the effect pool and the loop player.
#include <gtest/gtest.h>

#include "audio/bg_sound_manager.h"
#include "audio/sound_manager.h"
#include "runtime/audio/device.h"
#include "tests/fixture/game_harness.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

// Drives the three shared sound players through a harness whose null sound device records every
// play. The silent clips have exact lengths, so running the game for a little more or less than a
// clip's length decides whether its source is busy. Effects go to a pool that keeps one source per
// overlapping play, while music and loops each have a single player. Scene loads, frozen time and
// mute act on these long-lived players between plays, and the tests read the outcome from their
// sources or the device's history.
class SoundPlayersTest : public ::testing::Test {
 protected:
  testing::GameHarness game;
  // Bound from `game`, so `game` has to stay declared above it: members are initialised in
  // declaration order.
  Engine& e = game.engine();
};

// The three plays come with no frame between them, so each finds the earlier sources busy and adds
// one. After 0.6 s the 0.5 s clips are over, and the search starts again at the first source.
TEST_F(SoundPlayersTest, PoolGrowsByOneAndNamesSourcesInOrder) {
  auto clip = testing::SilentClip("beep", 0.5);
  auto& pool = SoundManager::Instance();
  EXPECT_EQ(pool.gameObject().Name(), "SoundManager");
  for (int i = 0; i < 3; ++i) pool.PlayAudioClip(clip, 1.0f);
  ASSERT_EQ(pool.AudioSources.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pool.AudioSources[i]->gameObject().Name(), "AudioSource" + std::to_string(i + 1));
    EXPECT_EQ(pool.AudioSources[i]->gameObject().Parent(), &pool.gameObject());
    EXPECT_TRUE(pool.AudioSources[i]->isPlayingClip);
  }
  // Once the effects have run their length, the first source is reused.
  game.Run(0.6);
  pool.PlayAudioClip(clip, 0.5f);
  EXPECT_EQ(pool.AudioSources.size(), 3u);
  EXPECT_TRUE(pool.AudioSources[0]->isPlayingClip);
  EXPECT_FALSE(pool.AudioSources[1]->isPlayingClip);
  EXPECT_FLOAT_EQ(pool.AudioSources[0]->source()->Volume(), 0.5f);
}

// The busy period counts game time: a whole second at scale 0 uses up none of the 0.2 s, so the
// second play needs its own source.
TEST_F(SoundPlayersTest, BusyPeriodsStandStillWhileTimeIsFrozen) {
  auto clip = testing::SilentClip("beep", 0.2);
  auto& pool = SoundManager::Instance();
  pool.PlayAudioClip(clip, 1.0f);
  e.SetTimeScale(0);
  game.Run(1.0);
  pool.PlayAudioClip(clip, 1.0f);
  EXPECT_EQ(pool.AudioSources.size(), 2u);
  e.SetTimeScale(1);
  game.Run(0.3);
  EXPECT_FALSE(pool.AudioSources[0]->isPlayingClip);
  EXPECT_FALSE(pool.AudioSources[1]->isPlayingClip);
}

// Two states part here: the voice stops at the load, but `isPlayingClip` clears only when the
// clip's 2 s have passed.
TEST_F(SoundPlayersTest, SceneLoadCutsEffectsOffButKeepsThemBusy) {
  e.RegisterScene(5, "Other", [](Engine&) {});
  auto clip = testing::SilentClip("long", 2.0);
  auto& pool = SoundManager::Instance();
  pool.PlayAudioClip(clip, 1.0f);
  PlaySound* ps = pool.AudioSources[0].get();
  EXPECT_TRUE(ps->source()->IsPlaying());
  e.LoadScene(5);
  game.Frames(1);
  ASSERT_TRUE(pool.AudioSources[0].alive());  // the pool survives the load
  EXPECT_FALSE(ps->source()->IsPlaying());
  EXPECT_TRUE(ps->isPlayingClip);
  game.Run(2.0);
  EXPECT_FALSE(ps->isPlayingClip);
}

TEST_F(SoundPlayersTest, BroadcastsReachOnlyEnabledSourcesAndLastUntilTheNextPlay) {
  auto clip = testing::SilentClip("beep", 0.1);
  auto& pool = SoundManager::Instance();
  pool.PlayAudioClip(clip, 1.0f);
  pool.PlayAudioClip(clip, 1.0f);
  pool.AudioSources[1]->SetEnabled(false);
  pool.SetVolume(40);
  EXPECT_FLOAT_EQ(pool.AudioSources[0]->source()->Volume(), 0.4f);
  EXPECT_FLOAT_EQ(pool.AudioSources[1]->source()->Volume(), 1.0f);
  pool.SetIsMute(true);
  EXPECT_TRUE(pool.AudioSources[0]->source()->Mute());
  EXPECT_FALSE(pool.AudioSources[1]->source()->Mute());
  game.Run(0.2);
  pool.PlayAudioClip(clip, 1.0f);  // takes source 1 again, at its own volume
  EXPECT_FLOAT_EQ(pool.AudioSources[0]->source()->Volume(), 1.0f);
  // A source made while muted starts muted.
  pool.PlayAudioClip(clip, 1.0f);
  // Source 0 is busy, so at most one old source is free; the second of these plays must create
  // one, which makes `back()` a source born after the mute.
  pool.PlayAudioClip(clip, 1.0f);
  EXPECT_TRUE(pool.AudioSources.back()->source()->Mute());
  EXPECT_TRUE(pool.IsMute());
}

TEST_F(SoundPlayersTest, EmptyClipPlaysNothingAndCreatesNothing) {
  auto& pool = SoundManager::Instance();
  pool.PlayAudioClip(nullptr, 1.0f);
  pool.PlayAudioClip(3);  // no such clip number: logged
  EXPECT_TRUE(pool.AudioSources.empty());
}

TEST_F(SoundPlayersTest, MusicPlayerRestartsAndIsCreatedOnceAcrossScenes) {
  e.RegisterScene(5, "Other", [](Engine&) {});
  auto song = testing::SilentClip("song", 5.0);
  auto& music = BGSoundManager::Instance();
  music.PlayAudioClip(song);
  game.Run(1.0);
  music.PlayAudioClip(song);
  auto& history = game.device().History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].end, audio::PlayEnd::kStopped);
  // The song lasts 5 s, so an end at 1.0 shows the second play cut it off.
  EXPECT_NEAR(*history[0].endedAt, 1.0, 1e-6);
  EXPECT_TRUE(history[1].loop);
  e.LoadScene(5);
  game.Frames(1);
  // Clears only the cached reference; the player object lives on, and `Instance()` has to find it
  // among the engine's objects.
  BGSoundManager::_instance.reset();
  BGSoundManager::Instance();  // found again, not made again
  int players = 0;
  for (auto& o : e.Objects()) players += o->Name() == "BGSoundManager";
  EXPECT_EQ(players, 1);
  EXPECT_TRUE(music.source()->IsPlaying());  // music carries across the load
}

// While a pause is pending, `Playclip` ignores its argument and resumes the old clip. Only after
// `Stop` does a new clip take effect.
TEST_F(SoundPlayersTest, LoopPlayerResumesAfterPauseAndSwitchesAfterStop) {
  auto a = testing::SilentClip("a", 1.0), b = testing::SilentClip("b", 1.0);
  auto& loop = LoopSoundManager::Instance();
  loop.Playclip(a);
  game.Run(0.3);
  loop.Pause();
  EXPECT_TRUE(loop.isPauseCalled);
  loop.Playclip(b);  // resumes the old loop
  EXPECT_EQ(loop.source()->clip, a);
  EXPECT_TRUE(loop.source()->IsPlaying());
  EXPECT_FALSE(loop.isPauseCalled);
  loop.Stop();
  loop.Playclip(b);
  EXPECT_EQ(loop.source()->clip, b);
  EXPECT_TRUE(loop.source()->Loop());
}

}  // namespace
}  // namespace tethered
