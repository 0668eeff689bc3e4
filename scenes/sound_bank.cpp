#include "scenes/sound_bank.h"

#include <string>

#include "audio/count_down_sound.h"

namespace tethered::scenes {

ClipRef LoadSound(Engine& e, const char* file) { return e.audio().LoadClip(file, &e.log()); }

namespace {
struct ThemeMusic {
  const char* theme;
  const char* file;
};
// Open country gets the bright track; the hot and the built-up courses the harder one.
constexpr ThemeMusic kThemeMusic[] = {
    {"sunny", "level_music_sky.ogg"},    {"mountain", "level_music_sky.ogg"},
    {"desert1", "level_music_heat.ogg"}, {"desert2", "level_music_heat.ogg"},
    {"city", "level_music_heat.ogg"},
};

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

const char* LevelMusicFile(std::string_view theme) {
  for (const ThemeMusic& m : kThemeMusic)
    if (theme == m.theme) return m.file;
  return nullptr;
}

std::vector<ClipRef> MenuSlots(Engine& e) { return Slots(e, "menu_music.ogg"); }

std::vector<ClipRef> LevelSlots(Engine& e, std::string_view theme) {
  const char* music = LevelMusicFile(theme);
  if (!music) {
    e.log().Warning("no level music for theme \"" + std::string(theme) + "\"; playing " +
                    kThemeMusic[0].file);
    music = kThemeMusic[0].file;
  }
  return Slots(e, music);
}

void AddCountDownSound(Engine& e, GameObject& label) {
  auto& source = label.AddComponent<AudioSource>();
  auto& beeps = label.AddComponent<CountDownSound>();
  beeps.source = source.refAs<AudioSource>();
  beeps.beep = LoadSound(e, "countdown.wav");
  beeps.go = LoadSound(e, "countdown_go.wav");
}

}  // namespace tethered::scenes
