#include "scenes/sound_bank.h"

namespace tethered::scenes {

ClipRef LoadSound(Engine& e, const char* file) { return e.audio().LoadClip(file, &e.log()); }

namespace {
// Slots 1 to 8 are the same effects in both scenes; slot 4 is never played and stays empty.
std::vector<ClipRef> Slots(Engine& e, const char* music) {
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

std::vector<ClipRef> MenuSlots(Engine& e) { return Slots(e, "menu_music.wav"); }
std::vector<ClipRef> LevelSlots(Engine& e) { return Slots(e, "level_music.wav"); }

}  // namespace tethered::scenes
