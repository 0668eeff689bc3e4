/*
 * Turns a slot number into sound: slot 0 goes to the persistent music player, any other filled
 * slot to the effect pool. An effect listed in duckingSlots also lowers the music for the length
 * of its clip. Both paths write a "sound" event.
 */
#include "audio/audio_clip_manager.h"

#include <algorithm>

#include "audio/bg_sound_manager.h"
#include "audio/sound_manager.h"

namespace tethered {

AudioClipManager* AudioClipManager::Instance() { return FindInstance<AudioClipManager>(); }

void AudioClipManager::PlaySlot(int soundIndex) {
  if (auto* m = Instance()) m->Play(soundIndex);
}

// Play relies on this before indexing Sounds, so a negative number, one past the end or an empty
// slot is silently ignored.
bool AudioClipManager::canPlay(int index) const {
  return index >= 0 && index < static_cast<int>(Sounds.size()) && Sounds[index] != nullptr;
}

void AudioClipManager::Play(int soundIndex) {
  if (!canPlay(soundIndex)) return;
  // The trace names the object of the source that plays it.
  if (soundIndex == 0) {
    BGSoundManager& music = BGSoundManager::Instance();
    engine().Get<EventLog>().Emit("sound",
                                  {{"slot", soundIndex}, {"source", music.gameObject().Name()}});
    music.PlayAudioClip(Sounds[0]);
    return;
  }
  PlaySound* pooled = SoundManager::Instance().PlayAudioClip(Sounds[soundIndex], 1.0f);
  engine().Get<EventLog>().Emit(
      "sound", {{"slot", soundIndex}, {"source", pooled ? pooled->gameObject().Name() : ""}});
  // The music is looked up through _instance here, so an effect never creates a music player just
  // to duck it.
  if (std::find(duckingSlots.begin(), duckingSlots.end(), soundIndex) != duckingSlots.end())
    if (BGSoundManager* music = BGSoundManager::_instance.get())
      music->Duck(static_cast<float>(Sounds[soundIndex]->Length()));
}

}  // namespace tethered
