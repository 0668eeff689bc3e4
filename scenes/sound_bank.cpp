/*
 * Loads the clip list that a scene's sound slots index into, and equips a label with count-down
 * beeps. The menu and level lists differ in slot 0, the music, and share the rest.
 */
#include "scenes/sound_bank.h"

#include <string>

#include "audio/count_down_sound.h"

namespace tethered::scenes {

ClipRef LoadSound(Engine& e, const char* file) {
  return e.Get<AudioSystem>().LoadClip(file, &e.Get<Log>());
}

namespace {

// Slots 1 to 8 are the same effects in both scenes; slot 4 is never played and stays empty.
std::vector<ClipRef> Slots(Engine& e, const char* music) {
  // Position is the slot number, so the null entry holds slot 4 open: without it complete.wav
  // would move from 6 to 5 and miss kLevelDuckingSlots.
  return {LoadSound(e, music),
          LoadSound(e, "step.wav"),
          LoadSound(e, "click.wav"),
          LoadSound(e, "fail.wav"),
          nullptr,
          LoadSound(e, "savepoint.wav"),
          LoadSound(e, "complete.wav"),
          LoadSound(e, "door_open.wav"),
          LoadSound(e, "door_close.wav")};
}
}  // namespace

std::vector<ClipRef> MenuSlots(Engine& e) { return Slots(e, "menu_music.ogg"); }

std::vector<ClipRef> LevelSlots(Engine& e, const std::string& music) {
  return Slots(e, music.c_str());
}

void AddCountDownSound(Engine& e, GameObject& label) {
  auto& source = label.AddComponent<AudioSource>();
  auto& beeps = label.AddComponent<CountDownSound>();
  beeps.source = source.refAs<AudioSource>();
  beeps.beep = LoadSound(e, "countdown.wav");
  beeps.go = LoadSound(e, "countdown_go.wav");
}

}  // namespace tethered::scenes
