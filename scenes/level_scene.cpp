#include "audio/audio_clip_manager.h"
#include "level/game_manager.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

void BuildLevelScene(Engine& e) {
  GameObject& manager = e.CreateObject("GameManager");
  manager.AddComponent<GameManager>();
  GameObject& sounds = e.CreateObject("AudioClipManager");
  sounds.AddComponent<AudioClipManager>().Sounds = LevelSlots(e);
}

}  // namespace tethered::scenes
