// Sound slots: slot 0 to the music player, others to the effect pool.
#include <gtest/gtest.h>

#include "audio/audio_clip_manager.h"
#include "audio/bg_sound_manager.h"
#include "audio/sound_manager.h"
#include "tests/fixture/game_harness.h"
#include "tests/fixture/test_clips.h"

namespace tethered {
namespace {

// Gives a scene object a short clip list, plays its slots through the static `PlaySlot`, and reads
// the result from the two shared players and the event trace. `SetUp` builds the list anew for
// each test, and a test may change an entry to see the next play follow it. The clips are silent
// and half a second long.
ClipRef Tone(const char* name) { return testing::SilentClip(name, 0.5); }

class SoundSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = &e.CreateObject("sounds").AddComponent<AudioClipManager>();
    // Four entries: slot 3 exists but is empty, and slot 4 is the first past the end. The tests
    // below rely on both.
    manager->Sounds = {Tone("music"), Tone("step"), Tone("click"), nullptr};
  }
  testing::GameHarness game;
  Engine& e = game.engine();
  AudioClipManager* manager = nullptr;
};

// Empty, past-the-end and negative slots all answer false, so a caller may ask about any number.
TEST_F(SoundSlotsTest, CanPlayTable) {
  struct Case {
    int slot;
    bool playable;
  } cases[] = {{0, true}, {2, true}, {3, false}, {4, false}, {99, false}, {-1, false}};
  for (auto c : cases) EXPECT_EQ(manager->canPlay(c.slot), c.playable) << c.slot;
}

TEST_F(SoundSlotsTest, SlotZeroLoopsOnTheMusicPlayerOthersGoToThePool) {
  AudioClipManager::PlaySlot(0);
  AudioClipManager::PlaySlot(2);
  AudioClipManager::PlaySlot(2);  // twice in one frame: two sources
  AudioClipManager::PlaySlot(3);  // empty entry: nothing
  AudioClipManager::PlaySlot(8);  // beyond the list: nothing
  EXPECT_TRUE(BGSoundManager::Instance().source()->IsPlaying());
  EXPECT_TRUE(BGSoundManager::Instance().source()->Loop());
  EXPECT_EQ(BGSoundManager::Instance().source()->clip, manager->Sounds[0]);
  EXPECT_EQ(SoundManager::Instance().AudioSources.size(), 2u);
  auto slots = game.Events("sound");
  // Five calls leave three events, for slots 0, 2 and 2; the empty slot and the one beyond the
  // list record none.
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(std::get<int64_t>(*slots[1].Find("slot")), 2);
}

TEST_F(SoundSlotsTest, InstanceFindsTheNewSceneManagerAfterALoad) {
  e.RegisterScene(5, "Other", [](Engine& en) {
    en.CreateObject("other").AddComponent<AudioClipManager>().Sounds = {Tone("other")};
  });
  ASSERT_EQ(AudioClipManager::Instance(), manager);
  e.LoadScene(5);
  game.Frames(1);
  ASSERT_NE(AudioClipManager::Instance(), nullptr);
  EXPECT_EQ(AudioClipManager::Instance()->Sounds[0]->Name(), "other");
}

// An empty slot 0 is not a way to stop the music: the second call leaves the player's clip and
// voice as they were.
TEST_F(SoundSlotsTest, EmptyMusicSlotLeavesTheOldMusicPlaying) {
  AudioClipManager::PlaySlot(0);
  manager->Sounds[0] = nullptr;
  AudioClipManager::PlaySlot(0);
  EXPECT_EQ(BGSoundManager::Instance().source()->clip->Name(), "music");
  EXPECT_TRUE(BGSoundManager::Instance().source()->IsPlaying());
}

}  // namespace
}  // namespace tethered
