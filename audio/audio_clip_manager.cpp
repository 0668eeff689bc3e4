#include "audio/audio_clip_manager.h"

#include "audio/bg_sound_manager.h"
#include "audio/sound_manager.h"

namespace tethered {

Ref<AudioClipManager> AudioClipManager::_instance;

AudioClipManager* AudioClipManager::Instance() { return FindInstance(_instance); }

void AudioClipManager::PlaySlot(int soundIndex) {
  if (auto* m = Instance()) m->Play(soundIndex);
}

bool AudioClipManager::canPlay(int index) const {
  return index >= 0 && index < static_cast<int>(Sounds.size()) && Sounds[index] != nullptr;
}

void AudioClipManager::Play(int soundIndex) {
  if (!canPlay(soundIndex)) return;
  engine().events().Emit("sound", {{"slot", soundIndex}});
  if (soundIndex == 0)
    BGSoundManager::Instance().PlayAudioClip(Sounds[0]);
  else
    SoundManager::Instance().PlayAudioClip(Sounds[soundIndex], 1.0f);
}

}  // namespace tethered
