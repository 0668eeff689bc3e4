// The music of the real scenes: the track each level theme plays, and how the music ducks under
// the count-down and the result sounds, read from the null sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/bg_sound_manager.h"
#include "audio/count_down_sound.h"
#include "level/game_manager.h"
#include "platform/assets.h"
#include "scenes/content.h"
#include "scenes/sound_bank.h"
#include "tests/level/level_fixture.h"

namespace tethered {
namespace {

using audio::PlayEnd;
using testing::LevelRun;

// The open play of the music player's voice; null when no music plays.
const audio::PlayRecord* Music(LevelRun& run) {
  BGSoundManager* bg = BGSoundManager::_instance.get();
  if (!bg || !bg->source() || !bg->source()->clip) return nullptr;
  const auto& history = run.game.device().History();
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    if (it->end == PlayEnd::kOpen && it->clip == bg->source()->clip->Name()) return &*it;
  return nullptr;
}

// The music voice's gain as the device has it, times the listener's: what is heard.
float Heard(LevelRun& run) {
  const audio::PlayRecord* m = Music(run);
  if (!m) return -1;
  const audio::VoiceState* v = run.game.device().State(m->voice);
  return v ? v->gain * run.game.device().ListenerGain() : -1;
}

int Plays(LevelRun& run, const std::string& clip) {
  const auto& h = run.game.device().History();
  return static_cast<int>(
      std::count_if(h.begin(), h.end(), [&](const auto& r) { return r.clip == clip; }));
}

TEST(LevelMusic, EachThemePlaysItsTrackAndLoadsNoOther) {
  struct Case {
    int level;
    const char* theme;
    const char* track;
    const char* other;
  };
  const Case cases[] = {
      {1, "sunny", "level_music_sky", "level_music_heat"},
      {3, "mountain", "level_music_sky", "level_music_heat"},
      {2, "desert1", "level_music_heat", "level_music_sky"},
      {22, "desert2", "level_music_heat", "level_music_sky"},
      {5, "city", "level_music_heat", "level_music_sky"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    testing::GameHarness::ResetClassState();
    LevelRun run;
    run.EnterFromMenu(c.level);
    run.game.Frames(2);
    ASSERT_EQ(run.gm().myLevel->Name(), "Level" + std::to_string(c.level));
    const audio::PlayRecord* m = Music(run);
    ASSERT_NE(m, nullptr) << c.theme << ": no music";
    EXPECT_EQ(m->clip, c.track) << c.theme;
    EXPECT_TRUE(m->loop);
    // The menu's music gave way to it on the same voice.
    const auto& h = run.game.device().History();
    auto menu =
        std::find_if(h.begin(), h.end(), [](const auto& r) { return r.clip == "menu_music"; });
    ASSERT_NE(menu, h.end());
    EXPECT_EQ(menu->voice, m->voice);
    EXPECT_NE(menu->end, PlayEnd::kOpen);
    EXPECT_EQ(Plays(run, c.other), 0);
    // Only the level's own track sits in its music slot.
    ASSERT_NE(run.gm().playBgSound, nullptr);
    EXPECT_EQ(run.gm().playBgSound->Name(), c.track);
  }
}

TEST(LevelMusic, EveryLevelsThemeHasATrackAndAnUnknownThemeGetsTheStandInWithAWarning) {
  testing::GameHarness game;
  const auto content = scenes::ReadGameContent(game.engine().Get<Log>());
  ASSERT_GT(content->levels.Count(), 0);
  for (int n = 1; n <= content->levels.Count(); ++n) {
    const scenes::LevelFile* file = content->levels.File(n);
    ASSERT_NE(file, nullptr) << n;
    const scenes::Theme* theme = content->themes.Find(file->theme);
    ASSERT_NE(theme, nullptr) << n << ": " << file->theme;
    EXPECT_TRUE(ReadAsset("sounds/" + theme->music)) << n << ": " << theme->music;
  }
  EXPECT_EQ(content->themes.Find("Sunny"), nullptr);  // themes are compared exactly
  const scenes::Theme& lunar = content->themes.For("lunar", game.engine().Get<Log>());
  EXPECT_EQ(&lunar, &scenes::StandInTheme());
  EXPECT_TRUE(game.engine().Get<Log>().Contains("no theme \"lunar\""));
  std::vector<ClipRef> slots = scenes::LevelSlots(game.engine(), lunar.music);
  ASSERT_FALSE(slots.empty());
  ASSERT_NE(slots[0], nullptr);
  EXPECT_EQ(slots[0]->Name(), "level_music_sky");
}

// Frame by frame, the heard music level now and for the next `seconds`.
std::vector<float> Trace(LevelRun& run, double seconds) {
  std::vector<float> gains{Heard(run)};
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    run.game.Frames(1);
    gains.push_back(Heard(run));
  }
  return gains;
}

// No step between frames is larger than a glide allows: the duck never jumps.
float LargestStep(const std::vector<float>& g) {
  float step = 0;
  for (size_t i = 1; i < g.size(); ++i) step = std::max(step, std::abs(g[i] - g[i - 1]));
  return step;
}

constexpr float kFullFall = (1 - BGSoundManager::kDuckLevel) / BGSoundManager::kDuckFall / 60;

TEST(MusicDucking, UnderTheCountDownAndBackAfterGo) {
  LevelRun run;
  run.game.engine().Get<Prefs>().SetString("HELP", "true");
  run.EnterFromMenu(2);
  run.DismissInstruction();
  EXPECT_FLOAT_EQ(Heard(run), 1.0f);
  // The count-down runs about three seconds after the press; trace it and what follows.
  std::vector<float> g = Trace(run, 6);
  EXPECT_EQ(Plays(run, "countdown"), 3) << "one beep each for 3, 2 and 1";
  EXPECT_EQ(Plays(run, "countdown_go"), 1);
  int traced = 0;
  for (const EventRecord& r : run.game.Events("sound"))
    traced += r.String("source") == "countDownTxt" &&
              (r.String("clip") == "countdown" || r.String("clip") == "countdown_go");
  EXPECT_EQ(traced, 4) << "each beep is in the event trace with its source";
  float lowest = *std::min_element(g.begin(), g.end());
  EXPECT_NEAR(lowest, BGSoundManager::kDuckLevel, 1e-4);
  EXPECT_LE(LargestStep(g), kFullFall + 1e-4f);
  // Down through the whole count-down: from the first beep's glide to "GO.!" it never rises.
  size_t bottom = static_cast<size_t>(
      std::find_if(g.begin(), g.end(), [](float v) { return v < 0.651f; }) - g.begin());
  ASSERT_LT(bottom, g.size());
  EXPECT_LE(bottom, 15u) << "reaches the bottom within the glide";
  size_t up = bottom;
  while (up < g.size() && g[up] < 0.651f) ++up;
  double heldSeconds = static_cast<double>(up - bottom) / 60;
  // From the first beep's glide to the hold after "GO.!", three steps later.
  EXPECT_NEAR(heldSeconds, 3 + CountDownSound::kDuckHold - BGSoundManager::kDuckFall, 0.05);
  EXPECT_FLOAT_EQ(g.back(), 1.0f) << "back to full after the count-down";
}

TEST(MusicDucking, UnderTheResultSoundsFollowingVolumeListenerAndMute) {
  for (bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "level complete" : "level failed");
    testing::GameHarness::ResetClassState();
    LevelRun run;
    GameManager::isRetryClick = true;  // straight to driving
    run.EnterFromMenu(1);
    run.game.Frames(2);
    BGSoundManager& bg = *BGSoundManager::_instance.get();
    bg.SetVolume(50);
    run.game.engine().Get<AudioSystem>().SetListenerVolume(0.5f);
    run.game.Frames(1);
    EXPECT_FLOAT_EQ(Heard(run), 0.25f);
    if (finish) {
      run.gm().LevelComplete();
    } else {
      run.DropOffTheCourse();
      ASSERT_TRUE(run.RunUntil([&] { return run.Shown(run.gm().levelFailPage); }, 4));
    }
    const char* effect = finish ? "complete" : "fail";
    ASSERT_EQ(Plays(run, effect), 1);
    std::vector<float> g = Trace(run, 0.3);
    // The player's volume and the listener's both still apply under the duck.
    EXPECT_NEAR(g.back(), 0.25f * BGSoundManager::kDuckLevel, 1e-4);
    EXPECT_FLOAT_EQ(run.game.engine().Get<AudioSystem>().ListenerVolume(), 0.5f)
        << "the duck is the music's";
    EXPECT_LE(LargestStep(g), 0.25f * kFullFall + 1e-4f);
    // Muted mid-duck: silent while it lasts and after; unmuted, the player's level again.
    bg.SetIsMute(true);
    std::vector<float> muted = Trace(run, 2.5);
    EXPECT_FLOAT_EQ(*std::max_element(muted.begin(), muted.end()), 0.0f);
    bg.SetIsMute(false);
    run.game.Frames(1);
    EXPECT_FLOAT_EQ(Heard(run), 0.25f);
    // The settings' sound switch silences the ducked music as everything else.
    run.game.engine().Get<AudioSystem>().SetListenerVolume(0);
    EXPECT_FLOAT_EQ(Heard(run), 0.0f);
  }
}

TEST(MusicDucking, APausedGameDoesNotHoldTheMusicDown) {
  LevelRun run;
  GameManager::isRetryClick = true;
  run.EnterFromMenu(1);
  run.game.Frames(2);
  BGSoundManager::_instance.get()->Duck(1);
  run.game.engine().SetTimeScale(0);
  std::vector<float> g = Trace(run, 2);
  EXPECT_NEAR(*std::min_element(g.begin(), g.end()), BGSoundManager::kDuckLevel, 1e-4);
  EXPECT_FLOAT_EQ(g.back(), 1.0f);
}

}  // namespace
}  // namespace tethered
