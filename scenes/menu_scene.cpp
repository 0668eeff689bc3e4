#include "audio/audio_clip_manager.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"

namespace tethered::scenes {

void BuildMenuScene(Engine& e) {
  GameObject& sounds = e.CreateObject("AudioClipManager");
  sounds.AddComponent<AudioClipManager>().Sounds = MenuSlots(e);
}

}  // namespace tethered::scenes
